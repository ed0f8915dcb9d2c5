// How long `elements` takes in a running `morvik-input serve`: of a Chromium
// page with a form (about 250 accessible nodes), and of a GTK 3 dialog, each
// the active window of a private Xvfb with openbox, a session bus of its own
// and the accessibility bus launcher. The median of the rounds; the target
// for the Chromium page is 40 ms.
//
//   elements_bench [ROUNDS]    (default 30)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/timing.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/xvfb_server.h"

namespace {

// A form of 40 rows, each a label, an entry, a check box and a button, and a paragraph.
std::string form_page() {
    std::string page = "<!doctype html><meta charset=utf-8><title>Banc</title><form>";
    for (int row = 0; row < 40; ++row) {
        std::string n = std::to_string(row);
        page += "<div><label for=f" + n + ">Champ " + n + "</label> <input id=f" + n + " value='valeur " + n +
                "'> <label><input type=checkbox> option " + n + "</label> <button type=button>Bouton " + n +
                "</button></div>";
    }
    return page + "<p>Fin du formulaire.</p></form>";
}

size_t count_elements(const std::string& reply) {
    size_t count = 0;
    for (size_t at = reply.find("\"id\":"); at != std::string::npos; at = reply.find("\"id\":", at + 1)) ++count;
    return count;
}

class Session {
public:
    explicit Session(const std::vector<std::string>& environment) : serve_({MORVIK_INPUT, "serve"}, environment) {}

    // The reply's payload; throws on a failure.
    std::string elements() {
        std::string id = std::to_string(++requests_);
        serve_.write_line(id + " elements");
        std::optional<std::string> reply = serve_.read_line(std::chrono::seconds(20));
        if (!reply || reply->rfind(id + " ok ", 0) != 0) throw std::runtime_error("elements: " + reply.value_or(""));
        return reply->substr(id.size() + 4);
    }

    // Once the active window has at least that many elements.
    size_t wait_for(size_t least) {
        for (int tries = 0; tries < 300; ++tries) {
            size_t count = count_elements(elements());
            if (count >= least) return count;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        throw std::runtime_error("the window never showed its elements");
    }

    double median_ms(int rounds) {
        std::vector<double> samples;
        for (int round = 0; round < rounds; ++round) {
            auto started = std::chrono::steady_clock::now();
            elements();
            samples.push_back(ms_since(started));
        }
        return median(samples);
    }

private:
    ChildProcess serve_;
    int requests_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
    try {
        XvfbServer server(-1, {"-screen", "0", "1600x1000x24"});
        TemporaryDirectory runtime("morvik-elements-bench");
        std::vector<std::string> environment = environment_with_display(server.display());
        environment.push_back("XDG_RUNTIME_DIR=" + runtime.path().string());
        environment.push_back("HOME=" + runtime.path().string());
        ChildProcess bus({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, environment);
        std::optional<std::string> address = bus.read_line();
        if (!address) throw std::runtime_error("dbus-daemon: " + bus.err());
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + *address);
        ChildProcess launcher({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, environment);
        ChildProcess window_manager({"openbox"}, environment);
        Session session(environment);
        {
            std::string page = (runtime.path() / "form.html").string();
            std::ofstream(page) << form_page();
            ChildProcess browser({"chromium", "--no-sandbox", "--test-type", "--disable-dev-shm-usage",
                                  "--user-data-dir=" + (runtime.path() / "chromium").string(), "--no-first-run",
                                  "--disable-gpu", "--force-renderer-accessibility", "--window-position=0,0",
                                  "--window-size=1200,950", "file://" + page},
                                 environment);
            size_t count = session.wait_for(150);
            std::printf("Chromium page with a form, %zu elements: median %.1f ms over %d rounds (target 40 ms)\n",
                        count, session.median_ms(rounds), rounds);
        }
        ChildProcess dialog({"/usr/bin/python3", MORVIK_GTK_DIALOG}, environment);
        if (dialog.read_line(std::chrono::seconds(30)) != "ready") throw std::runtime_error("the dialog: " + dialog.err());
        size_t count = session.wait_for(20);
        std::printf("GTK 3 dialog, %zu elements: median %.1f ms over %d rounds\n", count, session.median_ms(rounds),
                    rounds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "elements_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
