// The installed program on a headless sway, where only a real compositor
// can show it: a compositor that goes away and comes back under a serve
// session, and a command cut short by a signal. What each command gives is
// the desktop table's (tests/desktops).
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"
#include "tests/wayland/sway_suite.h"
#include "tests/wayland/wev_session.h"

namespace {

using wayland_test::count_state;
using wayland_test::field;
using wayland_test::named;
using wayland_test::position;
using wayland_test::shift_bit;
using wayland_test::SwaySuite;
using wayland_test::WevEvent;
using wayland_test::WevSession;
using Events = std::vector<WevEvent>;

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
