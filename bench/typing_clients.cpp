// Typing into the clients that users type into, on a quiet machine and with
// every core busy (stress-ng): 1,000 distinct CJK characters (each needs a
// spare key bound afresh), 1,000 accented Latin letters (a small alphabet off
// the keymap, whose keys stay bound) and 1,000 ASCII characters, each one serve
// `type` request, into xterm and a Tk entry (which take no pings), a Chromium
// text area and a GTK entry (which answer them). For each, the characters a second that
// arrived, against the pacing ceiling (16 UTF-16 units a piece, 8 ms after
// each), and how many arrived wrong (the edit distance; it must be 0). Each
// program given types each text in turn with the others, so that a machine
// that other work loads meanwhile weighs on all of them alike.
//
//   typing_clients [CHARACTERS] [PROGRAM...]    (default 1000, this build's morvik-input)
//
// Runs its own Xvfb, one client at a time; run it under taskset to choose the
// cores that the load keeps busy.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/typing_session.h"
#include "tests/clients/chromium_text_area.h"
#include "tests/clients/cpu_load.h"
#include "tests/clients/gtk_entry.h"
#include "tests/support/child_process.h"
#include "tests/support/keeping_terminal.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/text_compare.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// A client on the display, and how what is typed into it is read back.
class Target {
public:
    virtual ~Target() = default;
    // What the text typed by typing gave in the client, once it has all come
    // (or the wait is over); what is typed ends with a line break where the
    // client needs one to say that it has everything.
    virtual std::string typed_by(const std::string& text, const std::function<void(const std::string&)>& typing) = 0;
};

class XtermTarget : public Target {
public:
    explicit XtermTarget(const std::string& display)
        : terminal_({"xterm", "-geometry", "150x40+0+0", "-e"}, environment_with_display(display), folder_.path(),
                    std::chrono::milliseconds(2)) {
        if (!terminal_.wait_until_reading(std::chrono::seconds(20)))
            throw std::runtime_error("xterm did not start: " + terminal_.end_and_tell());
    }
    std::string typed_by(const std::string& text, const std::function<void(const std::string&)>& typing) override {
        typing(text);
        return terminal_.fresh(text.size(), std::chrono::seconds(60));
    }

private:
    TemporaryDirectory folder_{"morvik-typing-clients"};
    KeepingTerminal terminal_;
};

// A client that shows a text field and reports a line at each Return.
class FieldTarget : public Target {
public:
    explicit FieldTarget(std::unique_ptr<TextField> field) : field_(std::move(field)) {}
    std::string typed_by(const std::string& text, const std::function<void(const std::string&)>& typing) override {
        typing(text + "\n");
        return field_->line_typed(std::chrono::seconds(120)).value_or("");
    }

private:
    std::unique_ptr<TextField> field_;
};

// A Tk entry (wish), which takes no pings either, and prints its text at each Return.
class TkEntryTarget : public Target {
public:
    explicit TkEntryTarget(const std::string& display)
        : script_(write_script(folder_.path() / "entry.tcl")), wish_({"wish", script_}, environment_with_display(display)) {
        if (wish_.read_line(std::chrono::seconds(20)) != "ready") throw std::runtime_error("wish did not start");
    }
    std::string typed_by(const std::string& text, const std::function<void(const std::string&)>& typing) override {
        typing(text + "\n");
        return wish_.read_line(std::chrono::seconds(120)).value_or("");
    }

private:
    static std::string write_script(const std::filesystem::path& path) {
        std::ofstream(path) << "wm geometry . 800x400+0+0\n"
                               "entry .e -width 100\n"
                               "pack .e -fill both -expand 1\n"
                               "focus -force .e\n"
                               "fconfigure stdout -encoding utf-8\n"
                               "bind .e <Return> {puts [.e get]; flush stdout; .e delete 0 end}\n"
                               "update\n"
                               "puts ready; flush stdout\n";
        return path.string();
    }

    TemporaryDirectory folder_{"morvik-typing-tk"};
    std::string script_;
    ChildProcess wish_;
};

struct Client {
    const char* name;
    std::function<std::unique_ptr<Target>(const std::string& display)> start;
};

struct TextKind {
    const char* name;
    std::string text;
};

void type_into(const Client& client, const std::vector<std::string>& programs, const std::vector<TextKind>& kinds,
               bool busy) {
    XvfbServer server;
    std::unique_ptr<Target> target = client.start(server.display());
    std::optional<CpuLoad> load;
    if (busy) load.emplace();
    std::vector<std::unique_ptr<Serve>> serves;
    for (const std::string& program : programs) {
        serves.push_back(std::unique_ptr<Serve>(
            new Serve{ChildProcess({program, "serve"}, environment_with_display(server.display()))}));
        // No window manager: the keys go to the window under the pointer.
        serves.back()->process.write_line("0 move 300 200");
        serves.back()->process.read_line(std::chrono::seconds(20));
    }
    std::printf("\n%s, %s:\n", client.name, busy ? ("every core busy (" + std::to_string(load->workers()) + ")").c_str() : "quiet");
    for (const TextKind& kind : kinds) {
        size_t characters = code_points(kind.text).size();
        for (size_t p = 0; p < programs.size(); ++p) {
            Clock::time_point started = Clock::now();
            std::string arrived = target->typed_by(kind.text, [&](const std::string& text) { serves[p]->type(text); });
            double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            std::printf("  %-34s %-28s %6.0f chars/s  %3.0f%% of the ceiling  %4zu wrong\n", kind.name,
                        programs[p].c_str(), static_cast<double>(characters) / seconds,
                        100 * ceiling_seconds(kind.text) / seconds, wrong_characters(kind.text, arrived));
            // Every keymap change put back before the next one types.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    for (std::unique_ptr<Serve>& serve : serves) serve->process.finish();
}

}  // namespace

int main(int argc, char** argv) {
    size_t characters = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    std::vector<std::string> programs(argv + std::min(argc, 2), argv + argc);
    if (programs.empty()) programs.push_back(MORVIK_INPUT);
    std::u32string distinct;
    for (char32_t c = 0x4e00; c < 0x4e00 + characters; ++c) distinct += c;
    const std::vector<TextKind> kinds{
        {"distinct CJK", utf8_of(distinct)},
        {"accented Latin", text_from(U"éèêëàâäçùûüôöîïœæÉÈÀÇñãõåøß", characters, 3)},
        {"ASCII", text_from(U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-", characters, 4)},
    };
    const std::vector<Client> clients{
        {"xterm", [](const std::string& display) { return std::make_unique<XtermTarget>(display); }},
        {"Chromium text area",
         [](const std::string& display) {
             return std::make_unique<FieldTarget>(std::make_unique<ChromiumTextArea>(display));
         }},
        {"GTK entry",
         [](const std::string& display) { return std::make_unique<FieldTarget>(std::make_unique<GtkEntry>(display)); }},
        {"Tk entry", [](const std::string& display) { return std::make_unique<TkEntryTarget>(display); }},
    };
    const char* only = std::getenv("TYPING_CLIENTS_ONLY");  // one client's name, to measure it alone
    try {
        std::printf("%zu characters of each kind, serve type, ceiling %.0f chars/s\n", characters,
                    static_cast<double>(characters) / ceiling_seconds(kinds[0].text));
        for (bool busy : {false, true})
            for (const Client& client : clients)
                if (only == nullptr || std::string(only) == client.name) type_into(client, programs, kinds, busy);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "typing_clients: %s\n", error.what());
        return 1;
    }
    return 0;
}
