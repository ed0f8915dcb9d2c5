// The installed program on a headless sway, as a host runs it: one-shot
// commands (a fresh process each) and a serve session, with real clients
// reporting what arrived: wev the pointer and the keys, foot the text.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/base64_encode.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/text_compare.h"
#include "tests/wayland/foot_session.h"
#include "tests/wayland/sway_suite.h"
#include "tests/wayland/wev_session.h"

namespace {

using wayland_test::alt_bit;
using wayland_test::control_bit;
using wayland_test::count_state;
using wayland_test::field;
using wayland_test::FootSession;
using wayland_test::named;
using wayland_test::position;
using wayland_test::shift_bit;
using wayland_test::super_bit;
using wayland_test::SwaySuite;
using wayland_test::WevEvent;
using wayland_test::WevSession;
using Events = std::vector<WevEvent>;
using Commands = std::vector<std::vector<std::string>>;

const std::string unknown_pointer =
    "position du pointeur inconnue : ce bureau ne la donne pas, déplacez d'abord le pointeur (move)";

enum class Mode { one_shot, serve };

std::string mode_name(Mode mode) { return mode == Mode::one_shot ? "one-shot" : "serve"; }

class WaylandProgramTest : public SwaySuite<WaylandProgramTest> {
protected:
    std::vector<std::string> environment(const std::string& layout = "us") {
        return server().client_environment(layout);
    }

    // Each command in a process of its own, or all of them as requests of one
    // serve session; every one must succeed. Then meanwhile runs, before the
    // session ends: what it sees is not what the end of a process let go of.
    void run_commands(Mode mode, const Commands& commands, const std::string& layout = "us",
                      const std::function<void()>& meanwhile = [] {}) {
        if (mode == Mode::one_shot) {
            for (const std::vector<std::string>& command : commands) {
                std::vector<std::string> line{MORVIK_INPUT};
                line.insert(line.end(), command.begin(), command.end());
                Outcome outcome = run(line, environment(layout), {}, std::chrono::seconds(20));
                ASSERT_EQ(outcome.exit_status, 0) << command[0] << ": " << outcome.err;
            }
            meanwhile();
            return;
        }
        ChildProcess serve({MORVIK_INPUT, "serve"}, environment(layout));
        for (size_t i = 0; i < commands.size(); ++i) {
            std::string request = std::to_string(i + 1);
            for (const std::string& word : commands[i]) request += " " + word;
            serve.write_line(request);
            EXPECT_EQ(serve.read_line(std::chrono::seconds(20)).value_or("(nothing)"), std::to_string(i + 1) + " ok ")
                << request << ": " << serve.err();
        }
        meanwhile();
        EXPECT_EQ(serve.finish(), 0) << serve.err();
    }
};

// What a pointer case saw, one word per event: "motion X Y", "button CODE
// STATE MODIFIERS", "axis AXIS VALUE MODIFIERS" (the modifiers in hex as wev
// counts them), from the first button or axis event on, the motions before
// it reduced to the last; a motion to where the pointer was is none.
std::vector<std::string> pointer_story(const Events& events) {
    std::vector<std::string> story;
    std::string last_motion;
    for (const WevEvent& event : events) {
        if (event.interface != "wl_pointer") continue;
        if (event.name == "motion" || event.name == "enter") {
            auto [x, y] = position(event);
            std::string motion = "motion " + std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y));
            // A new pointer of a new process enters where the last one left it.
            if (motion == last_motion) continue;
            last_motion = motion;
            if (!story.empty()) story.push_back(last_motion);
        } else if (event.name == "button" || event.name == "axis") {
            if (story.empty() && !last_motion.empty()) story.push_back(last_motion);
            std::string what = event.name == "button" ? field(event, "button") + " " + field(event, "state")
                                                      : field(event, "axis") + " " + field(event, "value");
            story.push_back(event.name + " " + what + " " + std::to_string(event.depressed));
        }
    }
    if (story.empty() && !last_motion.empty()) story.push_back(last_motion);
    return story;
}

// Every key that went down came up, and the client was told that no modifier is down.
bool keys_settled(const Events& events) {
    Events modifiers = named(events, "wl_keyboard", "modifiers");
    return count_state(events, "key", "1") == count_state(events, "key", "0") &&
           (modifiers.empty() || modifiers.back().depressed == 0);
}

struct PointerCase {
    std::string name;
    Commands commands;
    std::vector<std::string> story;  // as pointer_story tells it
};

TEST_F(WaylandProgramTest, PointerCommandsArriveAtTheClientAsItReportsThem) {
    const std::string control = std::to_string(control_bit);
    const std::string shift_alt = std::to_string(shift_bit | alt_bit);
    const std::string super = std::to_string(super_bit);
    const std::vector<PointerCase> cases{
        {"move", {{"move", "100", "200"}}, {"motion 100 200"}},
        {"double click with Control",
         {{"click", "300", "310", "left", "2", "ctrl"}},
         {"motion 300 310", "button 272 1 " + control, "button 272 0 " + control, "button 272 1 " + control,
          "button 272 0 " + control}},
        {"right click with Shift and Alt",
         {{"click", "320", "330", "right", "1", "shift+alt"}},
         {"motion 320 330", "button 273 1 " + shift_alt, "button 273 0 " + shift_alt}},
        {"middle, back and forward",
         {{"click", "340", "350", "middle", "1", "-"}, {"click", "340", "350", "back", "1", "cmd"},
          {"click", "340", "350", "forward", "1", "-"}},
         {"motion 340 350", "button 274 1 0", "button 274 0 0", "button 275 1 " + super, "button 275 0 " + super,
          "button 276 1 0", "button 276 0 0"}},
        {"drag with Shift",
         {{"drag", "shift", "100,100", "200,140"}},
         {"motion 100 100", "button 272 1 1", "motion 113 105", "motion 125 110", "motion 138 115", "motion 150 120",
          "motion 163 125", "motion 175 130", "motion 188 135", "motion 200 140", "button 272 0 1"}},
        {"wheel in four directions, one with Control",
         {{"scroll", "400", "300", "up", "2", "-"}, {"scroll", "400", "300", "down", "1", "ctrl"},
          {"scroll", "400", "300", "left", "1", "-"}, {"scroll", "400", "300", "right", "3", "-"}},
         {"motion 400 300", "axis 0 -15.000000 0", "axis 0 -15.000000 0", "axis 0 15.000000 " + control, "axis 1 -15.000000 0",
          "axis 1 15.000000 0", "axis 1 15.000000 0", "axis 1 15.000000 0"}},
    };
    for (Mode mode : {Mode::one_shot, Mode::serve}) {
        for (const PointerCase& c : cases) {
            std::string label = mode_name(mode) + ", " + c.name;
            WevSession wev(server());
            Events events;
            run_commands(mode, c.commands, "us", [&] {
                events = wev.read_until(
                    [&](const Events& seen) { return pointer_story(seen) == c.story && keys_settled(seen); });
            });
            EXPECT_EQ(pointer_story(events), c.story) << label;
            // No modifier stays down after the command.
            EXPECT_TRUE(keys_settled(events)) << label;
        }
    }
}

// No client may ask a compositor where the pointer is: a fresh process does
// not know it, and the commands that act there fail before any event; once
// the process has put the pointer somewhere, they act there. (A scroll at
// "-" needs no position: the wheel turns where the pointer is.)
TEST_F(WaylandProgramTest, ThePointerIsWhereThisProcessLastPutIt) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"cursor"}, {"click", "-", "-", "left", "1", "-"}, {"mouse", "down", "left"}}) {
        WevSession wev(server());
        std::vector<std::string> line{MORVIK_INPUT};
        line.insert(line.end(), command.begin(), command.end());
        Outcome outcome = run(line, environment());
        EXPECT_EQ(outcome.exit_status, 1) << command[0];
        EXPECT_EQ(outcome.err, unknown_pointer + "\n") << command[0];
        Events events = wev.read_until([](const Events&) { return false; }, std::chrono::milliseconds(300));
        EXPECT_TRUE(named(events, "wl_pointer", "button").empty() && named(events, "wl_pointer", "axis").empty())
            << command[0];
    }
    WevSession wev(server());
    ChildProcess serve({MORVIK_INPUT, "serve"}, environment());
    auto ask = [&](const std::string& request) {
        serve.write_line(request);
        return serve.read_line(std::chrono::seconds(20)).value_or("(nothing)");
    };
    EXPECT_EQ(ask("1 cursor"), "1 err " + unknown_pointer);
    EXPECT_EQ(ask("2 move 210.7 220.2"), "2 ok ");
    EXPECT_EQ(ask("3 cursor"), "3 ok 210 220");
    EXPECT_EQ(ask("4 click - - right 1 -"), "4 ok ");
    EXPECT_EQ(serve.finish(), 0) << serve.err();
    auto clicked = [](const Events& seen) { return count_state(seen, "button", "0") >= 1; };
    std::vector<std::string> story = pointer_story(wev.read_until(clicked));
    const std::vector<std::string> expected{"motion 211 220", "button 273 1 0", "button 273 0 0"};
    EXPECT_EQ(story, expected);
}

// A key combination on the layout that the user set: the client sees the key
// of that layout, the symbol, and the modifiers while it is down; nothing
// stays down after.
struct KeyCase {
    std::string layout;
    std::string combination;
    std::string keycode;  // as wev prints it: the evdev code + 8
    std::string sym;
    uint32_t depressed;
};

TEST_F(WaylandProgramTest, KeyCombinationsFollowTheLayout) {
    const std::vector<KeyCase> cases{
        {"us", "ctrl+z", "52", "z", control_bit},
        {"de", "ctrl+z", "29", "z", control_bit},
        {"de", "ctrl+y", "52", "y", control_bit},
        {"fr", "ctrl+a", "24", "a", control_bit},
        {"fr", "ctrl+shift+q", "38", "Q", control_bit | shift_bit},
        {"us", "A", "38", "A", shift_bit},
        {"fr", "shift+Tab", "23", "ISO_Left_Tab", shift_bit},
        {"de", "alt+Return", "36", "Return", alt_bit},
        {"us", "cmd+F5", "71", "F5", super_bit},
        {"fr", "eacute", "11", "eacute", 0},
        {"de", "ssharp", "20", "ssharp", 0},
    };
    for (Mode mode : {Mode::one_shot, Mode::serve}) {
        for (const KeyCase& c : cases) {
            std::string label = mode_name(mode) + " " + c.layout + " " + c.combination;
            WevSession wev(server());
            auto settled = [](const Events& seen) {
                return count_state(seen, "key", "1") > 0 && !named(seen, "wl_keyboard", "modifiers").empty() &&
                       keys_settled(seen);
            };
            Events events;
            run_commands(mode, {{"key", c.combination}}, c.layout, [&] { events = wev.read_until(settled); });
            Events keys = named(events, "wl_keyboard", "key");
            std::string arrived;
            for (const WevEvent& event : keys)
                arrived += field(event, "key") + " " + field(event, "sym") + " " + field(event, "state") + "; ";
            auto found = std::find_if(keys.begin(), keys.end(), [&](const WevEvent& event) {
                return field(event, "key") == c.keycode && field(event, "state") == "1";
            });
            ASSERT_NE(found, keys.end()) << label << ": " << arrived;
            EXPECT_EQ(field(*found, "sym"), c.sym) << label;
            EXPECT_EQ(found->depressed, c.depressed) << label;
            EXPECT_TRUE(settled(events)) << label << ": " << arrived;
        }
    }
}

// keydown and keyup hold a key across requests of a session: clicks and keys
// meanwhile come with it.
TEST_F(WaylandProgramTest, AKeyHeldWithKeydownStaysDownUntilItsKeyup) {
    WevSession wev(server());
    auto done = [](const Events& seen) { return count_state(seen, "key", "0") >= 3 && keys_settled(seen); };
    Events events;
    run_commands(Mode::serve,
                 {{"move", "500", "400"},
                  {"keydown", "shift"},
                  {"click", "-", "-", "left", "1", "-"},
                  {"key", "ctrl+b"},
                  {"keyup", "shift"}},
                 "us", [&] { events = wev.read_until(done); });
    std::vector<std::string> presses;
    for (const WevEvent& event : events)
        if ((event.name == "key" || event.name == "button") && field(event, "state") == "1")
            presses.push_back((event.name == "key" ? field(event, "sym") : field(event, "button")) + " " +
                              std::to_string(event.depressed));
    const std::vector<std::string> expected{"Shift_L 0", "272 " + std::to_string(shift_bit),
                                            "Control_L " + std::to_string(shift_bit),
                                            "B " + std::to_string(shift_bit | control_bit)};
    EXPECT_EQ(presses, expected);
    EXPECT_TRUE(keys_settled(events));
}

// Text in a real terminal, from the first key of a fresh process: one-shot
// type reads it from standard input, serve takes it in base64.
TEST_F(WaylandProgramTest, MixedTextArrivesIntactFromTheFirstKeyOnEveryLayout) {
    const std::string text = "Ça déjà vu — Ωμέγα λόγος 中文字符 😀👍🏽\tTab\nligne 2 €½ ß@#~ {[|]}\r\nfin";
    for (Mode mode : {Mode::one_shot, Mode::serve}) {
        for (const char* layout : {"us", "fr", "de"}) {
            std::string label = mode_name(mode) + " " + layout;
            FootSession foot(server(), mode_name(mode) + "-" + layout);
            if (mode == Mode::one_shot) {
                Outcome outcome = run({MORVIK_INPUT, "type"}, environment(layout), text, std::chrono::seconds(20));
                ASSERT_EQ(outcome.exit_status, 0) << label << ": " << outcome.err;
            } else {
                run_commands(mode, {{"type", image::base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size())}}, layout);
            }
            std::string expected = as_typed(text);
            EXPECT_EQ(foot.typed(expected.size()), expected) << label;
        }
    }
}

}  // namespace

namespace {

// A compositor that went away fails the request that finds it gone, with a
// French message, and the process keeps serving: the next request after a
// compositor came back (at the same WAYLAND_DISPLAY, here a link that is
// turned to the new one) reconnects.
TEST(WaylandProgramReconnection, ACompositorThatWentAwayFailsTheRequestAndTheNextOneReconnects) {
    std::optional<SwayServer> first;
    try {
        first.emplace();
    } catch (const SwayUnavailable& error) {
        GTEST_SKIP() << error.what();
    }
    TemporaryDirectory links("morvik-wayland-link");
    std::filesystem::path link = links.path() / "wayland-link";
    std::filesystem::create_symlink(first->socket_path(), link);
    std::vector<std::string> environment = first->client_environment();
    std::erase_if(environment, [](const std::string& entry) { return entry.rfind("WAYLAND_DISPLAY=", 0) == 0; });
    environment.push_back("WAYLAND_DISPLAY=" + link.string());
    ChildProcess serve({MORVIK_INPUT, "serve"}, environment);
    auto ask = [&](const std::string& request) {
        serve.write_line(request);
        return serve.read_line(std::chrono::seconds(20)).value_or("(nothing)");
    };
    EXPECT_EQ(ask("1 move 10 10"), "1 ok ");
    first->stop();
    EXPECT_EQ(ask("2 move 20 20"), "2 err La connexion au compositeur Wayland est rompue.") << serve.err();
    SwayServer second;
    std::filesystem::remove(link);
    std::filesystem::create_symlink(second.socket_path(), link);
    EXPECT_EQ(ask("3 move 30 40"), "3 ok ");
    EXPECT_EQ(ask("4 cursor"), "4 ok 30 40");
    EXPECT_EQ(serve.finish(), 0) << serve.err();
}

}  // namespace

namespace {

class WaylandProgramCutShortTest : public SwaySuite<WaylandProgramCutShortTest> {};

// A command cut short by a termination signal lets go of what it pressed: a
// drag stopped halfway releases its button, with the modifiers it held.
TEST_F(WaylandProgramCutShortTest, ADragStoppedHalfwayReleasesItsButton) {
    WevSession wev(server());
    ChildProcess serve({MORVIK_INPUT, "serve"}, server().client_environment());
    serve.write_line("1 drag shift 100,100 400,100 400,400 100,400 100,100");
    auto pressed = [](const Events& seen) { return count_state(seen, "button", "1") >= 1; };
    ASSERT_TRUE(pressed(wev.read_until(pressed)));
    serve.send_signal(SIGTERM);
    serve.finish();
    auto released = [](const Events& seen) { return count_state(seen, "button", "0") >= 1 && keys_settled(seen); };
    Events events = wev.read_until(released);
    Events buttons = named(events, "wl_pointer", "button");
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(field(buttons[1], "state"), "0");
    EXPECT_EQ(buttons[1].depressed, shift_bit);
    // Halfway: the drag's last point was never reached.
    EXPECT_NE(pointer_story(events).back(), "motion 100 100");
    EXPECT_TRUE(keys_settled(events));
}

}  // namespace
