// The GNOME backend against a headless mutter as the program runs it: what
// the one table of tests/desktops cannot say. The first key of a session on
// a seat with no keyboard yet, a key that the layout lacks, text off the
// layout with no window to paste it and with the user's clipboard put back,
// the compositor going away and coming back, a termination signal mid-drag.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/base64_encode.h"
#include "tests/desktops/gtk_text_view_client.h"
#include "tests/desktops/recorder_client.h"
#include "tests/shot_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/gnome_server.h"
#include "tests/support/server_suite.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

std::string base64_of(const std::string& text) {
    return image::base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// One headless GNOME desktop per suite (Suite::options() says which), skipped
// only where it cannot run at all.
template <typename Suite>
class GnomeSuite : public ServerSuite<GnomeServer, GnomeUnavailable, Suite> {
public:
    static void SetUpTestSuite() { GnomeSuite::start(Suite::options()); }

protected:
    using GnomeSuite::ServerSuite::server;
    static Outcome tool(const std::vector<std::string>& arguments, const std::string& input = "") {
        std::vector<std::string> command{MORVIK_INPUT};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run(command, server().client_environment(), input, 30s);
    }
    static desktops::GtkText gtk_text() {
        return desktops::GtkText(
            server().user_command({"/usr/bin/python3", GtkTextView::script(), "fullscreen"}), server().user_environment());
    }
    static std::unique_ptr<desktops::RecorderClient> recorder() {
        // On a seat without a keyboard no window has the focus.
        std::function<bool(pid_t)> no_wait = [](pid_t) { return true; };
        auto client = std::make_unique<desktops::RecorderClient>(
            std::vector<std::string>{MORVIK_WAYLAND_RECORDER, "fullscreen"}, server().client_environment(),
            Suite::options().seat_devices ? nullptr : no_wait);
        client->events_so_far();  // what came with its window
        return client;
    }
};

// A seat with no input device at all, as a headless compositor has it.
class GnomeBareSeatTest : public GnomeSuite<GnomeBareSeatTest> {
public:
    static GnomeOptions options() { return {.seat_devices = false}; }
};

// The compositor drops the first key of a session whose keyboard joins the
// seat with it: each fresh process's first key must arrive all the same.
TEST_F(GnomeBareSeatTest, TheFirstKeyOfEachProcessArrives) {
    auto client = recorder();
    for (const char* letter : {"a", "b"}) {
        Outcome outcome = tool({"key", letter});
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    }
    Lines presses;
    // The presses: on a seat whose only keyboard is the process's own, a
    // release may go with the keyboard when its process ends. The Shift that
    // goes first, so that the keyboard joins the seat, types nothing (the
    // compositor drops it, or not, as the seat's keyboard comes).
    for (const std::string& line : client->events_so_far())
        if (line.rfind("key-press", 0) == 0 && line.find("Shift_L") == std::string::npos) presses.push_back(line);
    EXPECT_EQ(presses, (Lines{"key-press 38 a -", "key-press 56 b -"}));
}

class GnomeSessionTest : public GnomeSuite<GnomeSessionTest> {
public:
    static GnomeOptions options() { return {}; }
};

// The compositor would drop a keysym that its layout lacks without a word:
// the command fails first, and nothing of it is pressed.
TEST_F(GnomeSessionTest, AKeyThatTheLayoutLacksFailsBeforeAnyKey) {
    auto client = recorder();
    Outcome outcome = tool({"key", "ctrl+Greek_alpha"});
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.err, "La disposition du clavier de GNOME n'a aucune touche pour Greek_alpha.\n");
    EXPECT_EQ(client->events_so_far(), Lines{});
}

// Text off the layout is pasted: a window that never reads the clipboard
// (the recorder) makes the command fail, with the reason.
TEST_F(GnomeSessionTest, TextOffTheLayoutFailsWhereNoWindowPastes) {
    auto client = recorder();
    Outcome outcome = tool({"type"}, "é");
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.err,
              "Texte hors de la disposition du clavier non collé : aucune fenêtre n'a lu le presse-papiers.\n");
}

// The text that went through the clipboard does not stay there: the user's
// clipboard (copied in the view) pastes as it was once the command is done.
TEST_F(GnomeSessionTest, TextOffTheLayoutPutsTheUsersClipboardBack) {
    desktops::GtkText view = gtk_text();
    ChildProcess serve({MORVIK_INPUT, "serve"}, server().client_environment());
    for (const std::string& line : {"1 type " + base64_of("keep"), std::string("2 key ctrl+a"),
                                    std::string("3 key ctrl+c"), std::string("4 key ctrl+End"),
                                    "5 type " + base64_of(" été "), std::string("6 key ctrl+v")}) {
        serve.write_line(line);
        EXPECT_EQ(serve.read_line(20s), line.substr(0, 1) + " ok ") << serve.err();
    }
    EXPECT_EQ(serve.finish(), 0) << serve.err();
    EXPECT_EQ(view.text_so_far("keep été keep"), "keep été keep");
}

// Which desktop: GNOME's compositor has no wlroots protocols and its remote
// desktop is on the session bus, so the program drives it unless told
// otherwise; a forced desktop that cannot be used says why.
TEST_F(GnomeSessionTest, TheDesktopIsChosenOrForcedAndSaysWhyItCannotBe) {
    struct Choice {
        std::string name;
        std::vector<std::string> variables;
        std::string out;
        std::string err;
    };
    const std::string gnome_info = R"({"width":1280,"height":800,"accessibility":true,"screen":true,"serve":true})";
    const std::string no_info = R"({"width":0,"height":0,"accessibility":false,"screen":false,"serve":true})";
    const std::vector<Choice> choices{
        {"chosen", {}, gnome_info, ""},
        {"forced", {"MORVIK_INPUT_BACKEND=gnome"}, gnome_info, ""},
        {"wayland forced", {"MORVIK_INPUT_BACKEND=wayland"}, no_info,
         "morvik-input : bureau Wayland demandé (MORVIK_INPUT_BACKEND=wayland) et inutilisable : Le compositeur "
         "Wayland n'offre pas les protocoles zwlr_virtual_pointer_manager_v1 ni zwp_virtual_keyboard_manager_v1.\n"},
        {"forced without a session bus", {"MORVIK_INPUT_BACKEND=gnome", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"},
         no_info,
         "morvik-input : bureau GNOME demandé (MORVIK_INPUT_BACKEND=gnome) et inutilisable : Impossible de joindre le "
         "bus de session D-Bus : No such file or directory.\n"},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> environment;
        for (const std::string& entry : server().client_environment()) {
            std::string name = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(c.variables.begin(), c.variables.end(),
                             [&](const std::string& variable) { return variable.rfind(name, 0) == 0; }))
                environment.push_back(entry);
        }
        environment.insert(environment.end(), c.variables.begin(), c.variables.end());
        Outcome outcome = run({MORVIK_INPUT, "info"}, environment, "", 30s);
        EXPECT_EQ(outcome.out, c.out + "\n");
        EXPECT_EQ(outcome.err, c.err);
    }
}

// Text longer than what goes with a piece of it: the text ahead of a piece
// may end between the halves of an emoji, which the next piece brings.
TEST_F(GnomeSessionTest, LongTextOffTheLayoutArrivesIntact) {
    desktops::GtkText view = gtk_text();
    // A first piece of eight emoji (16 UTF-16 units), then one unit before
    // pairs: the 64 units ahead of the first piece end inside a pair.
    std::string text;
    for (int i = 0; i < 8; ++i) text += "😀";
    text += "é";
    for (int i = 0; i < 40; ++i) text += "👍";
    Outcome outcome = tool({"type"}, text);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(view.text_so_far(text), text);
}

// The compositor goes away under a session and comes back: the request that
// finds it gone fails, the next one opens a new session on the new one.
TEST_F(GnomeSessionTest, TheCompositorGoesAwayAndComesBack) {
    ChildProcess serve({MORVIK_INPUT, "serve"}, server().client_environment());
    auto ask = [&](const std::string& line) {
        serve.write_line(line);
        return serve.read_line(20s).value_or("(nothing)");
    };
    EXPECT_EQ(ask("1 move 10 10"), "1 ok ");
    server().stop_compositor();
    // Which of the two the request meets depends on whether the bus has told
    // of the session's end before it: the session gone, or no remote desktop.
    std::string gone = ask("2 move 20 20");
    EXPECT_TRUE(gone == "2 err La session de bureau à distance de GNOME est fermée." ||
                gone == "2 err Le bus de session n'offre pas le bureau à distance de GNOME "
                        "(org.gnome.Mutter.RemoteDesktop).")
        << gone;
    server().start_compositor();
    auto client = recorder();
    EXPECT_EQ(ask("3 click 300 310 left 1 -"), "3 ok ");
    EXPECT_EQ(client->events_so_far(), (Lines{"motion 300 310", "press left -", "release left -"}));
    std::string shot = ask("4 shot 64 40");
    EXPECT_TRUE(shot_bytes(shot, "4")) << shot.substr(0, 80);
    EXPECT_EQ(serve.finish(), 0) << serve.err();
}

// A command cut short by a termination signal lets go of what it pressed: a
// drag stopped halfway releases its button, then the modifier it held.
TEST_F(GnomeSessionTest, ADragStoppedHalfwayLeavesNothingHeld) {
    auto client = recorder();
    ChildProcess serve({MORVIK_INPUT, "serve"}, server().client_environment());
    serve.write_line("1 drag shift 100,100 400,100 400,400 100,400 100,100");
    Lines events;
    auto pressed = [&] {
        for (const std::string& line : events)
            if (line == "press left shift") return true;
        return false;
    };
    for (auto give_up = std::chrono::steady_clock::now() + 10s; !pressed() && std::chrono::steady_clock::now() < give_up;) {
        Lines more = client->events_so_far();
        events.insert(events.end(), more.begin(), more.end());
    }
    ASSERT_TRUE(pressed());
    serve.send_signal(SIGTERM);
    serve.finish();
    Lines rest = client->events_so_far();
    events.insert(events.end(), rest.begin(), rest.end());
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "release left shift");
    EXPECT_EQ(events.back(), "key-release 50 Shift_L shift");
    // Halfway: the drag's last point was never reached.
    EXPECT_NE(events[events.size() - 3], "motion 100 100");
}

}  // namespace

namespace {

// gnome-shell, what users run, with its stand-in system bus: the layout of
// its input sources, changed at run time.
class GnomeShellLayoutTest : public GnomeSuite<GnomeShellLayoutTest> {
public:
    static GnomeOptions options() { return {.compositor = GnomeCompositor::shell}; }
};

struct LayoutKeys {
    std::string layout;
    std::string combination;
    Lines keys;  // what the client receives, modifiers and all
};

// Each key of a combination is the one that the layout names it on, in a
// session that lives across the changes of layout.
TEST_F(GnomeShellLayoutTest, KeysFollowTheInputSourceChangedAtRunTime) {
    const std::vector<LayoutKeys> steps{
        {"us", "ctrl+z", {"key-press 37 Control_L -", "key-press 52 z ctrl", "key-release 52 z ctrl", "key-release 37 Control_L ctrl"}},
        {"fr", "ctrl+a", {"key-press 37 Control_L -", "key-press 24 a ctrl", "key-release 24 a ctrl", "key-release 37 Control_L ctrl"}},
        {"de", "ctrl+z", {"key-press 37 Control_L -", "key-press 29 z ctrl", "key-release 29 z ctrl", "key-release 37 Control_L ctrl"}},
        {"de", "ssharp", {"key-press 20 ssharp -", "key-release 20 ssharp -"}},
        {"fr", "eacute", {"key-press 11 eacute -", "key-release 11 eacute -"}},
    };
    auto client = std::make_unique<desktops::RecorderClient>(
        std::vector<std::string>{MORVIK_WAYLAND_RECORDER, "fullscreen"}, server().client_environment(), nullptr);
    ChildProcess serve({MORVIK_INPUT, "serve"}, server().client_environment());
    int id = 0;
    for (const LayoutKeys& step : steps) {
        SCOPED_TRACE(step.layout + " " + step.combination);
        // gnome-shell puts the input source's keymap on the seat a while
        // after the setting changed: the client is told of it then.
        int keymaps = client->keymaps();
        bool other = step.layout != server().options().keyboard_layout;
        server().use_layout(step.layout);
        client->events_so_far();
        for (auto give_up = std::chrono::steady_clock::now() + 10s;
             other && client->keymaps() == keymaps && std::chrono::steady_clock::now() < give_up;)
            client->events_so_far();
        std::string line = std::to_string(++id) + " key " + step.combination;
        serve.write_line(line);
        EXPECT_EQ(serve.read_line(20s), std::to_string(id) + " ok ") << serve.err();
        Lines keys;
        for (const std::string& event : client->events_so_far())
            if (event.rfind("key-", 0) == 0) keys.push_back(event);
        EXPECT_EQ(keys, step.keys);
    }
    EXPECT_EQ(serve.finish(), 0) << serve.err();
}

}  // namespace
