// Typing text on Wayland beside X11, KDE and GNOME, in one run: how many
// characters a second reach a client intact. On a private headless sway,
// serve `type` and wtype (one process with the whole text) into foot; on a
// private Xvfb, serve `type` into xterm; on a private headless kwin, serve
// `type` (the KDE backend, run as kwin's user) into a GTK text view (foot does
// not run under this kwin); on a private headless mutter, serve `type` into
// the same GTK text view, fullscreen. Each terminal runs a command that keeps every byte it
// gets; a run lasts from the start of the typing until all of it has arrived
// (or 60 s), and the characters that arrived wrong are counted (the edit
// distance between what was asked for and what arrived).
//
//   wayland_typing_compare [CHARACTERS]    (default 1000 of each kind)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/typing_session.h"
#include "tests/clients/gtk_text_view.h"
#include "tests/support/child_process.h"
#include "tests/support/gnome_server.h"
#include "tests/support/keeping_terminal.h"
#include "tests/support/kwin_server.h"
#include "tests/support/sway_server.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/text_compare.h"
#include "tests/support/xvfb_server.h"
#include "tests/wayland/foot_session.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
    double seconds;
    size_t wrong;
};

// From the start of the typing until arrived(size) has all of it.
Result measure(const std::string& text, const std::function<void()>& typing,
               const std::function<std::string(size_t)>& arrived) {
    Clock::time_point started = Clock::now();
    typing();
    std::string got = arrived(text.size());
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return {seconds, wrong_characters(text, got)};
}

void print(const char* desktop, const char* tool, size_t characters, const Result& result, const Result& ours) {
    std::printf("  %-8s %-24s %8.0f chars/s  %5zu wrong   morvik-input on Wayland / this: %5.2fx\n", desktop, tool,
                static_cast<double>(characters) / result.seconds, result.wrong, result.seconds / ours.seconds);
}

struct TextKind {
    const char* name;
    std::string text;
};

}  // namespace

int main(int argc, char** argv) {
    size_t characters = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    // Every one of the distinct characters needs a key bound afresh.
    std::u32string distinct;
    for (char32_t c = 0x4e00; c < 0x4e00 + characters; ++c) distinct += c;
    const std::vector<TextKind> kinds{
        {"ASCII", text_from(U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-", characters, 1)},
        {"accents, Greek, CJK and emoji (mostly off the layout)",
         text_from(U"éèàçùœÆßΩαβγδλμπσ中文字符日本語한국😀👍🎉€½", characters, 2)},
        {"distinct CJK characters", utf8_of(distinct)},
    };
    try {
        SwayServer sway;
        wayland_test::FootSession foot(sway, "typing");
        std::vector<std::string> wayland_env = sway.client_environment();
        Serve wayland_serve{ChildProcess({MORVIK_INPUT, "serve"}, wayland_env)};

        XvfbServer x11;
        TemporaryDirectory xterm_folder("morvik-typing-xterm");
        // xterm on the X server, keeping what is typed into it.
        KeepingTerminal xterm({"xterm", "-geometry", "150x40+0+0", "-e"}, environment_with_display(x11.display()),
                              xterm_folder.path(), std::chrono::milliseconds(2));
        if (!xterm.wait_until_reading(std::chrono::seconds(10)))
            throw std::runtime_error("xterm did not start: " + xterm.end_and_tell());
        std::vector<std::string> x11_env = environment_with_display(x11.display());
        Serve x11_serve{ChildProcess({MORVIK_INPUT, "serve"}, x11_env)};
        // No window manager: the keys go to the window under the pointer.
        x11_serve.process.write_line("0 move 300 200");
        x11_serve.process.read_line(std::chrono::seconds(20));

        KwinServer kwin;
        GtkTextView gtk(kwin.user_command({"/usr/bin/python3", GtkTextView::script()}), kwin.user_environment());
        size_t gtk_taken = 0;
        std::vector<std::string> kde_env = kwin.user_environment();
        kde_env.push_back("MORVIK_INPUT_BACKEND=kde");
        Serve kde_serve{ChildProcess(kwin.user_command({MORVIK_INPUT, "serve"}), kde_env)};

        GnomeServer gnome;
        GtkTextView gnome_view(gnome.user_command({"/usr/bin/python3", GtkTextView::script(), "fullscreen"}),
                               gnome.user_environment());
        size_t gnome_taken = 0;
        Serve gnome_serve{ChildProcess({MORVIK_INPUT, "serve"}, gnome.client_environment())};

        std::printf("typing %zu characters of each kind: into foot on a headless sway, xterm on Xvfb, a GTK text "
                    "view on a headless kwin and on a headless mutter\n",
                    characters);
        auto foot_typed = [&](size_t size) { return foot.fresh(size, std::chrono::seconds(60)); };
        auto xterm_typed = [&](size_t size) { return xterm.fresh(size, std::chrono::seconds(60)); };
        // What arrived in a view since the last look.
        auto fresh_in = [](GtkTextView& view, size_t& taken, size_t size) {
            std::string text = view.text_of_at_least(taken + size, std::chrono::seconds(60));
            std::string fresh = text.substr(std::min(taken, text.size()));
            taken = text.size();
            return fresh;
        };
        auto gtk_typed = [&](size_t size) { return fresh_in(gtk, gtk_taken, size); };
        auto gnome_typed = [&](size_t size) { return fresh_in(gnome_view, gnome_taken, size); };
        for (const TextKind& kind : kinds) {
            size_t count = code_points(kind.text).size();
            std::printf("%s:\n", kind.name);
            Result ours = measure(kind.text, [&] { wayland_serve.type(kind.text); }, foot_typed);
            print("Wayland", "morvik-input serve type", count, ours, ours);
            Result wtype = measure(
                kind.text,
                [&] { wait_status(start_process({"wtype", "--", kind.text}, wayland_env, {})); }, foot_typed);
            print("Wayland", "wtype", count, wtype, ours);
            Result x11_ours = measure(kind.text, [&] { x11_serve.type(kind.text); }, xterm_typed);
            print("X11", "morvik-input serve type", count, x11_ours, ours);
            Result kde_ours = measure(kind.text, [&] { kde_serve.type(kind.text); }, gtk_typed);
            print("KDE", "morvik-input serve type", count, kde_ours, ours);
            Result gnome_ours = measure(kind.text, [&] { gnome_serve.type(kind.text); }, gnome_typed);
            print("GNOME", "morvik-input serve type", count, gnome_ours, ours);
            // Let the keymap changes settle before the next kind.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        wayland_serve.process.finish();
        x11_serve.process.finish();
        kde_serve.process.finish();
        gnome_serve.process.finish();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wayland_typing_compare: %s\n", error.what());
        return 1;
    }
    return 0;
}
