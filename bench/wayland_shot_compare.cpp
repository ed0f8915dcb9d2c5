// The shot round trip on Wayland next to the same on X11, KDE and GNOME and
// next to grim, in one run: morvik-input serve on a private headless sway (the
// Wayland backend forced), on a private Xvfb, on a private headless kwin (the
// KDE backend forced, run as kwin's user) and on a private headless mutter,
// all 1280 x 720 showing the same desktop-like picture through our painter clients; `shot 1280 720 0.75` from the request
// written to the reply read, of a changed screen (the painter switched to the
// mirrored picture and the frame is in) and of an unchanged one, the two
// desktops in turns; the first shot of a fresh serve process (the stream's
// start); and grim writing PNG and PPM of the same output, one
// process each, as the screenshot tool that Wayland users have (Debian's grim
// is built without JPEG).
//
//   wayland_shot_compare [SHOTS] [RUNS]    (default 100 and 30: fresh serve processes, grim runs)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/desktop_picture.h"
#include "bench/grim_runs.h"
#include "bench/timing.h"
#include "tests/support/child_process.h"
#include "tests/support/kwin_server.h"
#include "tests/support/gnome_server.h"
#include "tests/support/sway_server.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/xvfb_server.h"
#include "tests/wayland/painter_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int screen_w = 1280, screen_h = 720;

// A serve process and the painter of its desktop.
struct Desktop {
    std::string name;
    std::vector<std::string> environment;
    std::vector<std::string> serve_command{MORVIK_INPUT, "serve"};
    std::unique_ptr<ChildProcess> serve;
    std::function<void(const std::string& picture)> show;
    std::vector<double> changed, unchanged, first;
    size_t reply_bytes = 0;
    int requests = 0;

    void start_serve() {
        serve = std::make_unique<ChildProcess>(serve_command, environment);
        requests = 0;
    }

    double shot() {
        std::string id = std::to_string(++requests);
        Clock::time_point asked = Clock::now();
        serve->write_line(id + " shot 1280 720 0.75");
        std::optional<std::string> reply = serve->read_line(std::chrono::seconds(30));
        double took = ms_since(asked);
        if (!reply || reply->rfind(id + " ok ", 0) != 0)
            throw std::runtime_error(name + " serve answered " + (reply ? reply->substr(0, 200) : "nothing") + "; " +
                                     serve->err());
        reply_bytes = reply->size() + 1;
        return took;
    }
};

}  // namespace

int main(int argc, char** argv) {
    int shots = argc > 1 ? std::atoi(argv[1]) : 100;
    int runs = argc > 2 ? std::atoi(argv[2]) : 30;
    try {
        TemporaryDirectory work("morvik-wayland-shot");
        const std::string picture = work.path() / "desktop.bgra", mirrored = work.path() / "mirrored.bgra";
        write_desktop_picture(picture, screen_w, screen_h);
        write_desktop_picture(mirrored, screen_w, screen_h, true);
        // kwin's painter runs as kwin's user, who reads the pictures too.
        std::filesystem::permissions(work.path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
        for (const std::string& path : {picture, mirrored})
            std::filesystem::permissions(path, std::filesystem::perms::others_read, std::filesystem::perm_options::add);

        SwayOptions sway_options;
        sway_options.width = screen_w;
        sway_options.height = screen_h;
        SwayServer sway(sway_options);
        wayland_test::PainterSession wayland_painter(sway, "tiled");
        std::vector<std::string> wayland_environment = sway.client_environment();
        wayland_environment.push_back("MORVIK_INPUT_BACKEND=wayland");

        XvfbServer xvfb(-1, {"-screen", "0", std::to_string(screen_w) + "x" + std::to_string(screen_h) + "x24"});
        std::vector<std::string> x11_environment = environment_with_display(xvfb.display());
        ChildProcess x11_painter({MORVIK_CAPTURE_PAINTER}, x11_environment);

        KwinServer kwin(KwinOptions{.keyboard_layout = "us", .width = screen_w, .height = screen_h});
        wayland_test::PainterSession kde_painter(kwin.user_command({MORVIK_WAYLAND_PAINTER, "fullscreen"}),
                                                 kwin.user_environment());
        std::vector<std::string> kde_environment = kwin.user_environment();
        kde_environment.push_back("MORVIK_INPUT_BACKEND=kde");
        GnomeServer gnome(GnomeOptions{.width = screen_w, .height = screen_h});
        wayland_test::PainterSession gnome_painter({MORVIK_WAYLAND_PAINTER, "fullscreen"}, gnome.client_environment());

        Desktop desktops[4];
        desktops[0].name = "Wayland";
        desktops[0].environment = wayland_environment;
        desktops[0].show = [&](const std::string& path) { wayland_painter.paint("picture " + path); };
        desktops[1].name = "X11";
        desktops[1].environment = x11_environment;
        desktops[1].show = [&](const std::string& path) {
            x11_painter.write_line("picture " + path);
            std::optional<std::string> drawn = x11_painter.read_line(std::chrono::seconds(10));
            if (!drawn || *drawn != "ok") throw std::runtime_error("the X11 painter did not draw: " + x11_painter.err());
        };
        desktops[2].name = "KDE";
        desktops[2].environment = kde_environment;
        desktops[2].serve_command = kwin.user_command({MORVIK_INPUT, "serve"});
        desktops[2].show = [&](const std::string& path) { kde_painter.paint("picture " + path); };
        desktops[3].name = "GNOME";
        desktops[3].environment = gnome.client_environment();
        desktops[3].show = [&](const std::string& path) { gnome_painter.paint("picture " + path); };
        for (Desktop& desktop : desktops) desktop.show(picture);
        for (int i = 0; i < runs; ++i) {
            for (Desktop& desktop : desktops) {
                desktop.start_serve();
                desktop.first.push_back(desktop.shot());
                desktop.serve->finish();
            }
        }
        for (Desktop& desktop : desktops) {
            desktop.start_serve();
            desktop.shot();  // starts the stream
        }

        for (int i = 0; i < shots; ++i) {
            for (Desktop& desktop : desktops) {
                desktop.show(i % 2 ? picture : mirrored);
                // The frame of the change is in (at most 20 frames a second).
                std::this_thread::sleep_for(std::chrono::milliseconds(120));
                desktop.changed.push_back(desktop.shot());
                desktop.unchanged.push_back(desktop.shot());
            }
        }
        double grim_png = grim_runs(sway, {"-t", "png"}, work.path() / "grim.png", runs);
        double grim_ppm = grim_runs(sway, {"-t", "ppm"}, work.path() / "grim.ppm", runs);

        std::printf("%d x %d, shot 1280 720 0.75, %d shots of each kind in turns; headless sway (pixman), Xvfb, "
                    "headless kwin (llvmpipe), headless mutter\n",
                    screen_w, screen_h, shots);
        for (Desktop& desktop : desktops)
            std::printf("serve shot on %-8s changed screen: median %7.2f ms   unchanged: %6.2f ms   first of a process: "
                        "%6.2f ms   (%zu bytes a reply)\n",
                        desktop.name.c_str(), median(desktop.changed), median(desktop.unchanged),
                        median(desktop.first), desktop.reply_bytes);
        std::printf("grim -t png, one process each:          median %7.2f ms  (%d runs)\n", grim_png, runs);
        std::printf("grim -t ppm, one process each:          median %7.2f ms\n", grim_ppm);
        double wayland_changed = median(desktops[0].changed);
        std::printf("GNOME / X11 (changed): %.2f    (unchanged): %.2f\n",
                    median(desktops[3].changed) / median(desktops[1].changed),
                    median(desktops[3].unchanged) / median(desktops[1].unchanged));
        std::printf("Wayland / X11 (changed): %.2f    grim png / Wayland shot: %.1fx    grim ppm / Wayland shot: %.1fx\n",
                    wayland_changed / median(desktops[1].changed), grim_png / wayland_changed,
                    grim_ppm / wayland_changed);
        std::printf("KDE / X11 (changed): %.2f    KDE / Wayland (changed): %.2f\n",
                    median(desktops[2].changed) / median(desktops[1].changed),
                    median(desktops[2].changed) / wayland_changed);
        for (Desktop& desktop : desktops) desktop.serve->finish();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wayland_shot_compare: %s\n", error.what());
        return 1;
    }
    return 0;
}
