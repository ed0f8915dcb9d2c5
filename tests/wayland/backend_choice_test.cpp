// Which desktop the installed program drives: MORVIK_INPUT_BACKEND forces
// one; otherwise Wayland where WAYLAND_DISPLAY names a compositor with the
// protocols of input, else X11. A forced desktop that cannot be used says
// what is missing with every command that needs it, and never falls back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/xvfb_server.h"
#include "tests/wayland/sway_suite.h"

namespace {

using wayland_test::SwaySuite;

// Sizes that tell the desktops apart in `info`.
const std::string x11_info = R"({"width":320,"height":200,"accessibility":true,"screen":true,"serve":true})";
const std::string wayland_info = R"({"width":1280,"height":720,"accessibility":true,"screen":true,"serve":true})";
const std::string no_desktop_info = R"({"width":0,"height":0,"accessibility":false,"screen":false,"serve":true})";
const std::string bare_lacks =
    "Le compositeur Wayland n'offre pas les protocoles zxdg_output_manager_v1, zwlr_virtual_pointer_manager_v1 ni "
    "zwp_virtual_keyboard_manager_v1.";

class BackendChoiceTest : public SwaySuite<BackendChoiceTest> {
protected:
    // Our environment less the variables of the choice, with these instead
    // (an empty value leaves the variable out).
    std::vector<std::string> environment(const std::string& wayland_display, const std::string& forced) {
        std::vector<std::string> out;
        for (const std::string& entry : environment_with_display(x11.display()))
            if (entry.rfind("WAYLAND_DISPLAY=", 0) != 0 && entry.rfind("MORVIK_INPUT_BACKEND=", 0) != 0)
                out.push_back(entry);
        if (!wayland_display.empty()) out.push_back("WAYLAND_DISPLAY=" + wayland_display);
        if (!forced.empty()) out.push_back("MORVIK_INPUT_BACKEND=" + forced);
        return out;
    }

    Outcome program(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                    const std::string& stdin_text = "") {
        std::vector<std::string> command{MORVIK_INPUT};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run(command, environment, stdin_text, std::chrono::seconds(20));
    }

    XvfbServer x11{-1, {"-screen", "0", "320x200x24"}};
};

// A compositor that offers the core globals and none of the wlroots protocols.
class BareCompositor {
public:
    BareCompositor()
        : runtime_("morvik-bare-compositor"),
          compositor_({MORVIK_BARE_COMPOSITOR, "wayland-bare"}, {"XDG_RUNTIME_DIR=" + runtime_.path().string()}) {
        ready_ = compositor_.read_line().value_or("") == "ready";
    }
    bool ready() const { return ready_; }
    std::string socket() const { return (runtime_.path() / "wayland-bare").string(); }
    std::string err() const { return compositor_.err(); }

private:
    TemporaryDirectory runtime_;
    ChildProcess compositor_;
    bool ready_ = false;
};

TEST_F(BackendChoiceTest, TheDesktopIsChosenByTheVariablesAndTheCompositor) {
    BareCompositor bare;
    ASSERT_TRUE(bare.ready()) << bare.err();
    const std::string sway = server().socket_path().string();
    struct Case {
        std::string name;
        std::string wayland_display;
        std::string forced;
        std::string info;
    };
    const std::vector<Case> cases{
        {"a compositor with the protocols", sway, "", wayland_info},
        {"x11 forced beside it", sway, "x11", x11_info},
        {"wayland forced", sway, "wayland", wayland_info},
        {"no WAYLAND_DISPLAY", "", "", x11_info},
        {"a compositor without the protocols", bare.socket(), "", x11_info},
        {"no compositor where WAYLAND_DISPLAY says", "/nonexistent/wayland-9", "", x11_info},
    };
    for (const Case& c : cases) {
        Outcome outcome = program({"info"}, environment(c.wayland_display, c.forced));
        EXPECT_EQ(outcome.exit_status, 0) << c.name << ": " << outcome.err;
        EXPECT_EQ(outcome.out, c.info + "\n") << c.name;
        EXPECT_EQ(outcome.err, "") << c.name;
    }
}

// On X11 no Wayland library is loaded, even where WAYLAND_DISPLAY is set
// when X11 is forced: one-shot start-up pays for none of it.
TEST_F(BackendChoiceTest, OnX11NoWaylandLibraryIsLoaded) {
    for (const std::string& wayland_display : {std::string(), server().socket_path().string()}) {
        std::vector<std::string> env = environment(wayland_display, wayland_display.empty() ? "" : "x11");
        env.push_back("LD_DEBUG=libs");
        Outcome outcome = program({"move", "10", "10"}, env);
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
        // The trace is read right: X's libraries are there.
        ASSERT_NE(outcome.err.find("libxcb-xtest.so"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find("libwayland"), std::string::npos) << wayland_display;
        EXPECT_EQ(outcome.err.find("morvik-input-wayland.so"), std::string::npos) << wayland_display;
    }
    // The control: on Wayland they are.
    std::vector<std::string> env = environment(server().socket_path().string(), "");
    env.push_back("LD_DEBUG=libs");
    Outcome outcome = program({"move", "10", "10"}, env);
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("libwayland-client.so"), std::string::npos);
}

// Wayland forced where it cannot be had: every command that needs the
// desktop says what is missing; info still answers, with nothing usable.
TEST_F(BackendChoiceTest, ForcedWaylandThatCannotBeUsedSaysWhatIsMissing) {
    BareCompositor bare;
    ASSERT_TRUE(bare.ready()) << bare.err();
    const std::string prefix = "morvik-input : bureau Wayland demandé (MORVIK_INPUT_BACKEND=wayland) et inutilisable : ";
    struct Case {
        std::string name;
        std::string wayland_display;
        std::string forced;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"a compositor without the protocols", bare.socket(), "wayland", prefix + bare_lacks},
        {"no compositor", "/nonexistent/wayland-9", "wayland",
         prefix + "Impossible de joindre le compositeur Wayland « /nonexistent/wayland-9 »."},
        {"a backend of no known name", server().socket_path().string(), "quartz",
         "morvik-input : MORVIK_INPUT_BACKEND : x11, wayland, kde ou gnome attendu, pas « quartz »"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> env = environment(c.wayland_display, c.forced);
        Outcome info = program({"info"}, env);
        EXPECT_EQ(info.exit_status, 0) << c.name;
        EXPECT_EQ(info.out, no_desktop_info + "\n") << c.name;
        EXPECT_EQ(info.err, c.reason + "\n") << c.name;
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"move", "1", "1"}, {"key", "ctrl+c"}, {"type"}}) {
            Outcome outcome = program(command, env, "abc");
            EXPECT_EQ(outcome.exit_status, 3) << c.name << ", " << command[0];
            EXPECT_EQ(outcome.err, c.reason + "\npermission:accessibilite\n") << c.name << ", " << command[0];
        }
        Outcome cursor = program({"cursor"}, env);
        EXPECT_EQ(cursor.exit_status, 1) << c.name;
        EXPECT_EQ(cursor.err.rfind(c.reason + "\n", 0), 0u) << c.name << ": " << cursor.err;
        // Serve: the requests are refused, and a shot says why.
        Outcome serve = program({"serve"}, env, "1 move 1 1\n2 shot 32 20\n");
        EXPECT_EQ(serve.exit_status, 0) << c.name;
        EXPECT_EQ(serve.out, "1 perm permission:accessibilite\n2 err " + c.reason.substr(std::string("morvik-input : ").size()) + "\n")
            << c.name;
    }
}

}  // namespace

namespace {

// The program without its Wayland module beside it or in its library folder:
// forced onto Wayland, it names the file it looked for; left to choose, it
// drives X11 although a compositor with the protocols is there.
TEST_F(BackendChoiceTest, WithoutItsModuleTheProgramSaysWhichFileItLacks) {
    TemporaryDirectory place("morvik-no-wayland-module");
    std::filesystem::create_directory(place.path() / "bin");
    std::filesystem::path program = place.path() / "bin" / "morvik-input";
    std::filesystem::copy_file(MORVIK_INPUT, program);
    const std::string sway = server().socket_path().string();
    Outcome forced = run({program.string(), "info"}, environment(sway, "wayland"));
    EXPECT_EQ(forced.out, no_desktop_info + "\n");
    EXPECT_EQ(forced.err, "morvik-input : bureau Wayland demandé (MORVIK_INPUT_BACKEND=wayland) et inutilisable : "
                          "module Wayland introuvable : " +
                              (place.path() / "lib" / "morvik-input" / "morvik-input-wayland.so").string() + "\n");
    Outcome chosen = run({program.string(), "info"}, environment(sway, ""));
    EXPECT_EQ(chosen.exit_status, 0) << chosen.err;
    EXPECT_EQ(chosen.out, x11_info + "\n");
}

}  // namespace
