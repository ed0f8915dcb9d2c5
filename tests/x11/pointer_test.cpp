// The pointer commands on a real X server, as a real X client receives them.
#include <csignal>
#include <chrono>
#include <cmath>
#include <thread>
#include <ostream>
#include <string>
#include <vector>

#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {
namespace {

// The recorder's window sits away from the root's origin, so window and
// global coordinates differ: global (140, 230) is window (100, 200).
constexpr int window_x = 40;
constexpr int window_y = 30;

class PointerTest : public X11DesktopTest {
protected:
    // The base fixture, and with it the server, is constructed before this member, so the display
    // exists when the recorder connects. The window covers global x 40 to 839 and y 30 to 629; the
    // points used with it must lie inside, or it would not receive their button events.
    RecorderSession recorder{server.display(), window_x, window_y, 800, 600};
};

// The coordinates are kept as text because they go to the command line unchanged, malformed
// numbers included. cursor_line has no newline; the test appends it.
struct MoveCase {
    std::string x;
    std::string y;
    std::string cursor_line;
};

// GoogleTest finds PrintTo by argument-dependent lookup when it prints a parameter, so it has to
// stay in the namespace of its struct.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << "move " << c.x << " " << c.y; }

class MoveThenCursor : public X11DesktopTest, public ::testing::WithParamInterface<MoveCase> {};

// The position is read back with a second tool call, so it must come from the display and not from
// what the move command remembers.
TEST_P(MoveThenCursor, CursorReportsWhereMoveLeftThePointer) {
    const MoveCase& c = GetParam();
    Outcome moved = tool({"move", c.x, c.y});
    EXPECT_EQ(moved.exit_status, 0) << moved.err;
    EXPECT_EQ(moved.out, "");
    Outcome cursor = tool({"cursor"});
    EXPECT_EQ(cursor.exit_status, 0);
    EXPECT_EQ(cursor.out, c.cursor_line + "\n");
}

// Clamping must also hold after rounding: 1023.9 rounds to 1024, one past the last row, and has to
// end at 1023. An infinity counts as no number and gives 0, while 1e300 is a finite number and is
// clamped to 1279.
INSTANTIATE_TEST_SUITE_P(Points, MoveThenCursor,
                         ::testing::Values(MoveCase{"100", "200", "100 200"},
                                           // one point is one pixel: fractions go to the nearest one
                                           MoveCase{"10.6", "20.4", "11 20"},
                                           MoveCase{"5000", "-20", "1279 0"},
                                           MoveCase{"-3", "1023.9", "0 1023"},
                                           MoveCase{"abc", "10", "0 10"},
                                           // no decimal numbers: they read as 0
                                           MoveCase{"nan", "7", "0 7"}, MoveCase{"-inf", "inf", "0 0"},
                                           MoveCase{"1e300", "-1e300", "1279 0"}));

TEST_F(X11DesktopTest, GlobalCoordinatesStartAtThePrimaryMonitor) {
    // The monitor covers root x 200 to 839 and y 100 to 579, so an origin or a size taken from the
    // root window would show in the checks below.
    probe.set_primary_monitor(200, 100, 640, 480);
    Outcome info = tool({"info"});
    EXPECT_EQ(info.out, R"({"width":640,"height":480,"accessibility":true,"screen":true,"serve":true})"
                        "\n");
    ASSERT_EQ(tool({"move", "10", "20"}).exit_status, 0);
    // The probe gives root coordinates, the monitor's origin plus the point: 200 + 10 and 100 +
    // 20. The cursor command takes the origin off again and prints 10 20.
    EXPECT_EQ(probe.pointer_in_root(), std::make_pair(210, 120));
    EXPECT_EQ(tool({"cursor"}).out, "10 20\n");
    // Clamped to the main display, not to the whole root window.
    ASSERT_EQ(tool({"move", "5000", "5000"}).exit_status, 0);
    // The last pixel inside the monitor: 200 + 640 - 1 = 839 and 100 + 480 - 1 = 579.
    EXPECT_EQ(probe.pointer_in_root(), std::make_pair(839, 579));
}

// x_button is the button number the X client receives. clicks is kept apart from count because the
// two can differ: a count of 0 still clicks once.
struct ClickCase {
    std::string button;
    std::string count;
    long x_button;
    size_t clicks;
};

void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.button << " x" << c.count; }

class ClickArrives : public PointerTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickArrives, AsPressAndReleasePairsOfTheButtonAtThePoint) {
    const ClickCase& c = GetParam();
    Outcome clicked = tool({"click", "140", "230", c.button, c.count, "-"});
    ASSERT_EQ(clicked.exit_status, 0) << clicked.err;

    // Read once and filtered twice, since another call would return only the events that came
    // after this one.
    std::vector<Recorded> all = recorder.events_so_far(probe);
    // One motion, from where the pointer was to the point; the clicks add none.
    EXPECT_EQ(only(all, "motion").size(), 1u);
    std::vector<Recorded> events = buttons_only(all);
    ASSERT_EQ(events.size(), 2 * c.clicks);
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(events[i].kind, i % 2 == 0 ? "press" : "release");
        EXPECT_EQ(events[i].number("button"), c.x_button);
        EXPECT_EQ(events[i].number("x"), 100);
        EXPECT_EQ(events[i].number("y"), 200);
        // Masked to the modifier bits, because the state of a release also holds the bit of the
        // button being released.
        EXPECT_EQ(events[i].number("state") & modifier_bits, 0);
    }
    EXPECT_FALSE(probe.any_key_down());
}

// X uses buttons 4 to 7 for the wheel, so the side buttons start at 8. Button words are matched by
// case: "Right" is not "right" and ends up as button 9.
INSTANTIATE_TEST_SUITE_P(Buttons, ClickArrives,
                         ::testing::Values(ClickCase{"left", "1", 1, 1}, ClickCase{"right", "1", 3, 1},
                                           ClickCase{"middle", "1", 2, 1}, ClickCase{"back", "1", 8, 1},
                                           // any other word is button 4 of the event services
                                           ClickCase{"Right", "1", 9, 1},
                                           ClickCase{"left", "2", 1, 2}, ClickCase{"right", "3", 3, 3},
                                           ClickCase{"left", "0", 1, 1}));

struct ModifierCase {
    std::string mods;
    long state;  // X modifier bits each event must carry
};

void PrintTo(const ModifierCase& c, std::ostream* out) { *out << c.mods; }

class ClickWithModifiers : public PointerTest, public ::testing::WithParamInterface<ModifierCase> {};

TEST_P(ClickWithModifiers, EveryEventCarriesExactlyThoseModifiersAndNoneStaysDown) {
    const ModifierCase& c = GetParam();
    // Two clicks, so that modifiers released after the first one would show in the state of the
    // second.
    ASSERT_EQ(tool({"click", "140", "230", "left", "2", c.mods}).exit_status, 0);

    std::vector<Recorded> events = recorder.events_so_far(probe);
    ASSERT_EQ(buttons_only(events).size(), 4u);
    // The motion to the point is checked too, so the modifiers have to go down before the pointer
    // moves and not just before the first press.
    for (const Recorded& event : events) {
        // The modifier keys' own events come before the state they set.
        if (event.kind == "key-press" || event.kind == "key-release") continue;
        SCOPED_TRACE(event.kind);
        EXPECT_EQ(event.number("state") & modifier_bits, c.state);
    }
    EXPECT_FALSE(probe.any_key_down());
}

// Combined cases are the OR of the single bits: 0x4d is 0x40 + 0x8 + 0x4 + 0x1. Both "+" and ","
// separate names, and super gives the same bit as cmd.
INSTANTIATE_TEST_SUITE_P(Modifiers, ClickWithModifiers,
                         ::testing::Values(ModifierCase{"cmd", 0x40}, ModifierCase{"shift", 0x1},
                                           ModifierCase{"ctrl", 0x4}, ModifierCase{"alt", 0x8},
                                           ModifierCase{"cmd+shift", 0x41},
                                           ModifierCase{"ctrl,alt,shift,super", 0x4d}, ModifierCase{"-", 0}));

TEST_F(PointerTest, ServeModeLetsGoOfModifiersAfterEveryCommand) {
    ChildProcess session({morvik_input, "serve"}, environment_with_display(server.display()));
    session.write_line("1 click 140 230 left 1 cmd");
    // Waiting for the reply makes the next check meaningful: the command is over by then. The
    // reply ends in a space because a click has no result text after "ok".
    EXPECT_EQ(session.read_line(), "1 ok ");
    // The serve process is still running: nothing but the command's end released the key.
    EXPECT_FALSE(probe.any_key_down());
    session.write_line("2 click 140 230 right 1 -");
    EXPECT_EQ(session.read_line(), "2 ok ");

    std::vector<Recorded> events = buttons_only(recorder.events_so_far(probe));
    // Both commands are read together: events 0 and 1 are the cmd click, 2 and 3 the plain one,
    // which must not inherit Mod4.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].number("state") & modifier_bits, 0x40);
    EXPECT_EQ(events[1].number("state") & modifier_bits, 0x40);
    EXPECT_EQ(events[2].number("state") & modifier_bits, 0);
    EXPECT_EQ(events[3].number("state") & modifier_bits, 0);
    EXPECT_EQ(session.finish(), 0);
}

TEST_F(PointerTest, TerminationSignalDuringAClickLetsGoOfTheModifiers) {
    ChildProcess session({morvik_input, "serve"}, environment_with_display(server.display()));
    // Five clicks take over half a second, with Super_L held all along.
    session.write_line("1 click 140 230 left 5 cmd");
    // The signal has to land inside the click sequence. Sent too early, no key would be down yet;
    // too late, the command's own end would have released it. The assertion after the sleep
    // confirms that the key is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(probe.any_key_down());
    session.send_signal(SIGTERM);
    // Other sessions here finish with 0. Letting go of the keys must not turn the termination into
    // an ordinary exit.
    EXPECT_EQ(session.finish(), -1);
    EXPECT_FALSE(probe.any_key_down());
}

// state holds the modifier bits alone; the test adds the bit of the held button.
struct DragCase {
    std::string mods;
    long state;
};

void PrintTo(const DragCase& c, std::ostream* out) { *out << c.mods; }

class DragArrives : public PointerTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragArrives, AsPressMotionWithTheButtonHeldAndReleaseAtTheLastPoint) {
    const DragCase& c = GetParam();
    ASSERT_EQ(tool({"drag", c.mods, "140,230", "340,330"}).exit_status, 0);

    std::vector<Recorded> events = recorder.events_so_far(probe);
    std::vector<Recorded> buttons = buttons_only(events);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].kind, "press");
    EXPECT_EQ(buttons[0].number("button"), 1);
    EXPECT_EQ(buttons[0].number("x"), 100);
    EXPECT_EQ(buttons[0].number("y"), 200);
    EXPECT_EQ(buttons[1].kind, "release");
    EXPECT_EQ(buttons[1].number("button"), 1);
    EXPECT_EQ(buttons[1].number("x"), 300);
    EXPECT_EQ(buttons[1].number("y"), 300);
    // X reports the state from before the event, so the release still carries button 1. The
    // comparison is unmasked: an additional modifier or button bit fails it.
    EXPECT_EQ(buttons[1].number("state"), button1_mask | c.state);

    // The motion between press and release: eight steps along the segment.
    std::vector<Recorded> held;
    // The motion that brings the pointer to the first point comes before the press and must not
    // count as a step.
    bool pressed = false;
    for (const Recorded& event : events) {
        if (event.kind == "press") pressed = true;
        if (event.kind == "release") break;
        if (pressed && event.kind == "motion") held.push_back(event);
    }
    ASSERT_EQ(held.size(), 8u);
    for (size_t k = 1; k <= held.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        const Recorded& step = held[k - 1];
        // Step k lies at k eighths of the segment, the last one on its end point. Step 1 is at x
        // 125 and y 212.5, which lround takes away from zero to 213; the tool has to round halves
        // the same way.
        EXPECT_EQ(step.number("x"), std::lround(100 + 200 * 0.125 * static_cast<double>(k)));
        EXPECT_EQ(step.number("y"), std::lround(200 + 100 * 0.125 * static_cast<double>(k)));
        EXPECT_EQ(step.number("state"), button1_mask | c.state);
    }
    EXPECT_FALSE(probe.any_key_down());
}

INSTANTIATE_TEST_SUITE_P(Modifiers, DragArrives, ::testing::Values(DragCase{"-", 0}, DragCase{"shift", 0x1}));

struct ScrollCase {
    std::string direction;
    std::string quantity;
    long x_button;
    size_t clicks;
};

void PrintTo(const ScrollCase& c, std::ostream* out) { *out << c.direction << " x" << c.quantity; }

class ScrollArrives : public PointerTest, public ::testing::WithParamInterface<ScrollCase> {};

// X has no scroll event in the core protocol: a notch arrives as a press and release of a wheel
// button, so three notches down are six events of button 5.
TEST_P(ScrollArrives, AsOneWheelButtonClickPerNotchAtThePoint) {
    const ScrollCase& c = GetParam();
    ASSERT_EQ(tool({"scroll", "140", "230", c.direction, c.quantity, "-"}).exit_status, 0);

    std::vector<Recorded> events = recorder.events_so_far(probe);
    std::vector<Recorded> buttons = buttons_only(events);
    // For the unknown direction this expects no button events, so the loop does not run and the
    // case's x_button of 0 is never compared.
    ASSERT_EQ(buttons.size(), 2 * c.clicks);
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(buttons[i].kind, i % 2 == 0 ? "press" : "release");
        EXPECT_EQ(buttons[i].number("button"), c.x_button);
        EXPECT_EQ(buttons[i].number("x"), 100);
        EXPECT_EQ(buttons[i].number("y"), 200);
    }
    // The pointer went to the point in every case, wheel or not.
    EXPECT_EQ(probe.pointer_in_root(), std::make_pair(140, 230));
}

INSTANTIATE_TEST_SUITE_P(Directions, ScrollArrives,
                         ::testing::Values(ScrollCase{"down", "3", 5, 3}, ScrollCase{"up", "1", 4, 1},
                                           ScrollCase{"left", "2", 6, 2}, ScrollCase{"right", "1", 7, 1},
                                           // no wheel motion at all: nothing is clicked
                                           ScrollCase{"sideways", "3", 0, 0}));

// Four separate tool calls: the button has to stay down in the server between them, and the end of
// a call must not release it.
TEST_F(PointerTest, MouseDownHoldsTheButtonAcrossLaterMovesUntilMouseUp) {
    ASSERT_EQ(tool({"move", "140", "230"}).exit_status, 0);
    ASSERT_EQ(tool({"mouse", "down", "left"}).exit_status, 0);
    ASSERT_EQ(tool({"move", "240", "260"}).exit_status, 0);
    ASSERT_EQ(tool({"mouse", "up", "left"}).exit_status, 0);

    std::vector<Recorded> events = recorder.events_so_far(probe);
    std::vector<Recorded> buttons = buttons_only(events);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].kind, "press");
    EXPECT_EQ(buttons[0].number("x"), 100);
    EXPECT_EQ(buttons[1].kind, "release");
    // The release happens where the second move left the pointer: 240 - 40 = 200 and 260 - 30 =
    // 230 in window coordinates.
    EXPECT_EQ(buttons[1].number("x"), 200);
    EXPECT_EQ(buttons[1].number("y"), 230);
    std::vector<Recorded> motion = only(events, "motion");
    ASSERT_FALSE(motion.empty());
    // The last motion belongs to the move made while the button was down, so it must show both the
    // new position and the button 1 bit.
    EXPECT_EQ(motion.back().number("x"), 200);
    EXPECT_EQ(motion.back().number("state") & button1_mask, button1_mask);
}

}  // namespace
}  // namespace x11_test
