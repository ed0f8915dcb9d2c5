// The installed program on a headless kwin, where only a real kwin can show
// it (what each command gives is the desktop table's, tests/desktops): text
// off the layout pasted with the user's clipboard put back, a character that
// cannot be typed refused before anything is sent, kwin going away and
// coming back under a serve session, a drag cut short by a signal, and a
// forced KDE desktop that cannot be used saying why.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/desktops/recorder_client.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/kwin_server.h"
#include "tests/support/server_suite.h"
#include "tests/wayland/painter_session.h"
#include "tests/wayland/wev_session.h"

namespace {

class KdeProgramTest : public ServerSuite<KwinServer, KwinUnavailable, KdeProgramTest> {
public:
    static void SetUpTestSuite() { start(); }

protected:
    static std::vector<std::string> tool_environment() {
        std::vector<std::string> environment = server().user_environment();
        environment.push_back("MORVIK_INPUT_BACKEND=kde");
        return environment;
    }
    // The tool runs as the desktop's user, whose programs kwin lets use fake input.
    static Outcome tool(const std::vector<std::string>& arguments, const std::string& input = "") {
        std::vector<std::string> command{MORVIK_INPUT};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run(server().user_command(command), tool_environment(), input, std::chrono::seconds(30));
    }
    static Outcome as_user(const std::vector<std::string>& command, const std::string& input = "") {
        return run(server().user_command(command), server().user_environment(), input, std::chrono::seconds(10));
    }
};

// A GTK entry of the desktop's user, with the focus: what it holds at each Return.
class GtkEntryOnKwin {
public:
    explicit GtkEntryOnKwin(const KwinServer& server)
        : client_(server.user_command({"/usr/bin/python3", MORVIK_GTK_ENTRY_SCRIPT}), environment(server)) {
        if (client_.read_line(std::chrono::seconds(60)) != "ready")
            throw std::runtime_error("the GTK entry did not get the focus: " + client_.err());
    }
    ~GtkEntryOnKwin() {
        client_.send_signal(SIGTERM);
        client_.finish(std::chrono::seconds(5));
    }
    std::optional<std::string> line() { return client_.read_line(std::chrono::seconds(10)); }

private:
    static std::vector<std::string> environment(const KwinServer& server) {
        std::vector<std::string> out = server.user_environment();
        out.push_back("GDK_BACKEND=wayland");
        return out;
    }
    ChildProcess client_;
};

// Text that no key of the layout gives arrives intact through the clipboard,
// and the user's clipboard is what it was before (the same content, or
// empty), as the entry's own paste shows.
TEST_F(KdeProgramTest, TextOffTheLayoutIsPastedAndTheUsersClipboardPutBack) {
    struct Case {
        std::string name;
        std::optional<std::string> user_content;  // none: an empty clipboard
    };
    const std::vector<Case> cases{{"a clipboard holding text", "le presse-papiers de l'utilisateur ✓"},
                                  {"an empty clipboard", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.user_content) {
            // wl-copy stays behind to serve its content: its output goes nowhere, so that the run ends.
            ASSERT_EQ(as_user({"sh", "-c", "wl-copy \"$1\" > /dev/null 2>&1", "sh", *c.user_content}).exit_status, 0);
        } else {
            ASSERT_EQ(as_user({"wl-copy", "--clear"}).exit_status, 0);
        }
        GtkEntryOnKwin entry(server());
        Outcome typed = tool({"type"}, "é α 中 😀 ñ — fin\n");
        ASSERT_EQ(typed.exit_status, 0) << typed.err;
        EXPECT_EQ(entry.line(), "é α 中 😀 ñ — fin");
        // What the entry pastes now is the user's clipboard, as it was.
        ASSERT_EQ(tool({"key", "ctrl+v"}).exit_status, 0);
        ASSERT_EQ(tool({"key", "Return"}).exit_status, 0);
        EXPECT_EQ(entry.line(), c.user_content.value_or(""));
    }
}

// What wev reports: a click where kwin placed its window (rounded to the
// pixel), the wheel turned by 15 units a notch without discrete steps, and a
// key combination with its modifier as the layout has it, the first key of
// its process included.
TEST_F(KdeProgramTest, WevReportsTheClickTheWheelAndTheKeys) {
    using wayland_test::field;
    using wayland_test::named;
    wayland_test::WevSession wev(server().user_command({"stdbuf", "-oL", "wev"}), server().user_environment());
    ASSERT_EQ(tool({"key", "ctrl+e"}).exit_status, 0);
    ASSERT_EQ(tool({"click", "640.4", "400.6", "right", "1", "-"}).exit_status, 0);
    ASSERT_EQ(tool({"scroll", "640", "401", "down", "2", "-"}).exit_status, 0);
    auto done = [](const std::vector<wayland_test::WevEvent>& events) {
        return named(events, "wl_pointer", "axis").size() >= 2 && named(events, "wl_pointer", "button").size() >= 2;
    };
    std::vector<wayland_test::WevEvent> events = wev.read_until(done);
    std::vector<wayland_test::WevEvent> keys = named(events, "wl_keyboard", "key");
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_NE(keys[0].text.find("sym: Control_L"), std::string::npos) << keys[0].text;
    EXPECT_NE(keys[1].text.find("sym: e "), std::string::npos) << keys[1].text;
    EXPECT_EQ(keys[1].depressed, wayland_test::control_bit);
    std::vector<wayland_test::WevEvent> buttons = named(events, "wl_pointer", "button");
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(field(buttons[0], "button"), "273");
    EXPECT_EQ(field(buttons[0], "state"), "1");
    EXPECT_EQ(field(buttons[1], "state"), "0");
    // kwin placed the window: where the pointer entered it is a whole pixel.
    std::vector<wayland_test::WevEvent> entered = named(events, "wl_pointer", "enter");
    ASSERT_FALSE(entered.empty());
    auto [x, y] = wayland_test::position(entered.back());
    EXPECT_EQ(x, std::round(x)) << "a whole pixel";
    EXPECT_EQ(y, std::round(y)) << "a whole pixel";
    std::vector<wayland_test::WevEvent> axes = named(events, "wl_pointer", "axis");
    ASSERT_EQ(axes.size(), 2u);
    for (const wayland_test::WevEvent& axis : axes) {
        EXPECT_EQ(field(axis, "axis"), "0");
        EXPECT_EQ(field(axis, "value"), "15.000000");
    }
}

// settle waits until its limit while the screen keeps changing (the calm
// screen is the case table's): each ScreenShot2 picture that shows something
// new is a frame.
TEST_F(KdeProgramTest, SettleWaitsUntilItsLimitWhileTheScreenKeepsChanging) {
    wayland_test::PainterSession painter(server().user_command({MORVIK_WAYLAND_PAINTER, "fullscreen"}),
                                         server().user_environment());
    ChildProcess serve(server().user_command({MORVIK_INPUT, "serve"}), tool_environment());
    serve.write_line("1 shot 320 200");
    ASSERT_EQ(serve.read_line(std::chrono::seconds(20)).value_or("").rfind("1 ok /9j/", 0), 0u);
    std::atomic<bool> painting{true};
    std::thread busy([&] {
        for (int i = 0; painting; ++i) {
            painter.paint(i % 2 ? "solid 103070" : "solid e0d0b0");
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    serve.write_line("2 settle 100 250 1500");
    std::string reply = serve.read_line(std::chrono::seconds(20)).value_or("(nothing)");
    painting = false;
    busy.join();
    ASSERT_EQ(reply.rfind("2 ok ", 0), 0u) << reply;
    int waited = std::atoi(reply.c_str() + 5);
    EXPECT_GE(waited, 1500);
    EXPECT_LT(waited, 2500);
    EXPECT_EQ(serve.finish(), 0) << serve.err();
}

// Of a layout of several, the one the user switched to is the one typed
// with: kwin reads the keys in it (on de, y and z trade places with us).
TEST_F(KdeProgramTest, TextGoesOutOnTheLayoutOfSeveralThatTheUserSwitchedTo) {
    server().set_layout("us,de");
    GtkEntryOnKwin entry(server());
    for (const char* index : {"1", "0"}) {
        SCOPED_TRACE(std::string("layout ") + index);
        Outcome switched = as_user({"dbus-send", "--session", "--print-reply", "--dest=org.kde.keyboard", "/Layouts",
                                    "org.kde.KeyboardLayouts.setLayout", std::string("uint32:") + index});
        ASSERT_EQ(switched.exit_status, 0) << switched.err;
        Outcome typed = tool({"type"}, "zy Zürich\n");
        ASSERT_EQ(typed.exit_status, 0) << typed.err;
        EXPECT_EQ(entry.line(), "zy Zürich");
    }
    server().set_layout("us");
}

// A character that cannot be typed fails the request, in French, before any
// of the text before it is sent.
TEST_F(KdeProgramTest, ACharacterThatCannotBeTypedFailsBeforeAnythingIsSent) {
    GtkEntryOnKwin entry(server());
    Outcome refused = tool({"type"}, "abc\x07" "def");
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.err, "Caractère impossible à taper : U+0007.\n");
    ASSERT_EQ(tool({"key", "Return"}).exit_status, 0);
    EXPECT_EQ(entry.line(), "");
}

// kwin gone fails the request that finds it gone, in French, and the serve
// process keeps serving: once kwin is back, the next request reconnects.
TEST_F(KdeProgramTest, KwinGoingAwayFailsTheRequestAndTheNextOneAfterItCameBackReconnects) {
    ChildProcess serve(server().user_command({MORVIK_INPUT, "serve"}), tool_environment());
    auto ask = [&](const std::string& request) {
        serve.write_line(request);
        return serve.read_line(std::chrono::seconds(20)).value_or("(nothing)");
    };
    EXPECT_EQ(ask("1 move 10 10"), "1 ok ");
    EXPECT_EQ(ask("2 shot 64 40").rfind("2 ok /9j/", 0), 0u);
    server().stop_compositor();
    EXPECT_EQ(ask("3 move 20 20"), "3 err La connexion au compositeur Wayland est rompue.") << serve.err();
    server().start_again();
    EXPECT_EQ(ask("4 move 30 40"), "4 ok ");
    EXPECT_EQ(ask("5 cursor"), "5 ok 30 40");
    EXPECT_EQ(ask("6 shot 64 40").rfind("6 ok /9j/", 0), 0u);
    EXPECT_EQ(serve.finish(), 0) << serve.err();
}

// A drag cut short by a termination signal lets go of its button, with the
// modifier it held, and of the modifier: nothing stays held in kwin.
TEST_F(KdeProgramTest, ADragStoppedHalfwayLeavesNothingHeld) {
    desktops::RecorderClient recorder(server().user_command({MORVIK_WAYLAND_RECORDER, "fullscreen"}),
                                      server().user_environment(), nullptr);
    recorder.events_so_far();
    ChildProcess serve(server().user_command({MORVIK_INPUT, "serve"}), tool_environment());
    serve.write_line("1 drag shift 100,100 400,100 400,400 100,400 100,100 400,100 400,400 100,400 100,100");
    std::vector<std::string> seen;
    auto has = [&](const std::string& line) { return std::find(seen.begin(), seen.end(), line) != seen.end(); };
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!has("press left shift") && std::chrono::steady_clock::now() < give_up) {
        std::vector<std::string> more = recorder.events_so_far();
        seen.insert(seen.end(), more.begin(), more.end());
    }
    ASSERT_TRUE(has("press left shift")) << testing::PrintToString(seen);
    serve.send_signal(SIGTERM);
    serve.finish();
    std::vector<std::string> rest = recorder.events_so_far();
    seen.insert(seen.end(), rest.begin(), rest.end());
    EXPECT_TRUE(has("release left shift"));
    EXPECT_TRUE(has("key-release 50 Shift_L shift"));
    // Halfway: the drag's last point was never reached.
    EXPECT_NE(seen.back(), "motion 100 100");
}

// Forced onto KDE where it cannot be had, every command says why.
TEST_F(KdeProgramTest, ForcedKdeThatCannotBeUsedSaysWhy) {
    const std::string prefix = "morvik-input : bureau KDE demandé (MORVIK_INPUT_BACKEND=kde) et inutilisable : ";
    KwinServer checking(KwinOptions{.permission_checks = true});
    struct Case {
        std::string name;
        std::vector<std::string> environment;
        std::string reason;
    };
    std::vector<std::string> nowhere = tool_environment();
    std::erase_if(nowhere, [](const std::string& entry) { return entry.rfind("WAYLAND_DISPLAY=", 0) == 0; });
    nowhere.push_back("WAYLAND_DISPLAY=/nonexistent/wayland-9");
    std::vector<std::string> unauthorised = checking.user_environment();
    unauthorised.push_back("MORVIK_INPUT_BACKEND=kde");
    const std::vector<Case> cases{
        {"no compositor", nowhere, prefix + "Impossible de joindre le compositeur Wayland « /nonexistent/wayland-9 »."},
        {"a kwin that has not authorised the program", unauthorised,
         prefix + "Le compositeur Wayland n'offre pas le protocole org_kde_kwin_fake_input. kwin ne l'offre qu'aux "
                  "programmes autorisés : installez le fichier org.morvik.input.desktop du paquet (voir kde.md)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome moved = run(checking.user_command({MORVIK_INPUT, "move", "1", "1"}), c.environment);
        EXPECT_EQ(moved.exit_status, 3);
        EXPECT_EQ(moved.err, c.reason + "\npermission:accessibilite\n");
    }
    // Left to choose, with no X server either: the hint gives both the
    // wlroots protocols missing and kwin's refusal.
    std::erase(unauthorised, "MORVIK_INPUT_BACKEND=kde");
    Outcome chosen = run(checking.user_command({MORVIK_INPUT, "info"}), unauthorised);
    EXPECT_EQ(chosen.err,
              "morvik-input : aucun bureau joignable : DISPLAY absent, WAYLAND_DISPLAY=wayland-morvik inutilisable (le "
              "compositeur Wayland n'offre pas les protocoles zwlr_virtual_pointer_manager_v1 ni "
              "zwp_virtual_keyboard_manager_v1 ; le compositeur Wayland n'offre pas le protocole "
              "org_kde_kwin_fake_input. kwin ne l'offre qu'aux programmes autorisés : installez le fichier "
              "org.morvik.input.desktop du paquet (voir kde.md))\n");
}

// The desktop entry that the package installs authorises the program as kwin
// checks it, with its permission checks on: fake input and ScreenShot2, as
// info tells, and input then goes out. (Without it, the refusal above.)
TEST_F(KdeProgramTest, ThePackagesDesktopEntryAuthorisesTheProgram) {
    KwinServer checking(KwinOptions{.permission_checks = true});
    std::string entry = file_text(MORVIK_DESKTOP_ENTRY);
    const std::string placeholder = "@MORVIK_INSTALLED_PROGRAM@";
    ASSERT_NE(entry.find(placeholder), std::string::npos);
    // The program as kwin sees it run: where the desktop's user reaches it.
    entry.replace(entry.find(placeholder), placeholder.size(),
                  DesktopUser::for_this_process().reachable(checking.runtime_directory(), MORVIK_INPUT));
    // Where kwin looks for the user's own entries: the user's data folder.
    std::filesystem::path applications = checking.runtime_directory() / ".local" / "share" / "applications";
    std::filesystem::create_directories(applications);
    write_file(applications / "org.morvik.input.desktop", entry);
    DesktopUser::for_this_process().hand_all(checking.runtime_directory() / ".local");
    std::vector<std::string> environment = checking.user_environment();
    environment.push_back("MORVIK_INPUT_BACKEND=kde");
    Outcome info = run(checking.user_command({MORVIK_INPUT, "info"}), environment);
    EXPECT_EQ(info.out, R"({"width":1280,"height":800,"accessibility":true,"screen":true,"serve":true})" "\n") << info.err;
    Outcome moved = run(checking.user_command({MORVIK_INPUT, "move", "10", "10"}), environment);
    EXPECT_EQ(moved.exit_status, 0) << moved.err;
}

}  // namespace
