// drag and scroll as the exact events and pauses they post.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "tests/e2e/one_shot_case.h"
#include "tests/e2e/sim_run.h"

namespace {

// Serves both the Drag and the Scroll tables below. A row gives a name, the settings, the
// arguments and the events and pauses expected in order.
class DragScroll : public testing::TestWithParam<EventCase> {};

TEST_P(DragScroll, PostExactlyTheseEventsAndPauses) { check_events(GetParam()); }

// Positions count from 0, so the clamped rows expect at most 1439 across and 899 down.
const Settings display_1440x900 = {{"DISPLAY", "1440x900"}};

// Coordinates are kept as text because the log is compared as text; "12.5" and "20" then appear as
// written here, with no number formatting in between.
struct At {
    const char* x;
    const char* y;
};

// The tail is appended as it is, so it must be empty or begin with its own blank: type 1 at 10,10
// with " click=1" gives "mouse type=1 button=0 x=10 y=10 click=1".
std::string mouse(int type, At at, const char* tail) {
    return "mouse type=" + std::to_string(type) + " button=0 x=" + at.x + " y=" + at.y + tail;
}

// The frame every drag has: move to the first point, press there, the drag
// steps given (each followed by its 20 ms), release at the last point.
std::vector<std::string> drag_log(At first, const std::vector<At>& steps, At last, const std::string& flags = "") {
    // Flags also bring their own leading blank, as in " flags=0x20000". They follow click=1 on the
    // press, the steps and the release, but stand alone on the opening move, which carries no
    // click.
    std::vector<std::string> log = {mouse(5, first, flags.c_str()), "pause 50",
                                    mouse(1, first, (" click=1" + flags).c_str()), "pause 50"};
    for (At step : steps) {
        log.push_back(mouse(6, step, (" click=1" + flags).c_str()));
        log.push_back("pause 20");
    }
    // Comes on top of the 20 ms after the last step, so the log shows two pauses in a row before
    // the release. With eight steps the whole log has 4 + 16 + 2 = 22 entries.
    log.push_back("pause 50");
    log.push_back(mouse(2, last, (" click=1" + flags).c_str()));
    return log;
}

// Eight equal parts of a distance of 10 are 1.25 each. The starting point is left out, since the
// press already happened there, and the eighth step lands on the end point.
const std::vector<At> steps_10_10_to_20_20 = {{"11.25", "11.25"}, {"12.5", "12.5"}, {"13.75", "13.75"},
                                              {"15", "15"},       {"16.25", "16.25"}, {"17.5", "17.5"},
                                              {"18.75", "18.75"}, {"20", "20"}};

// The first row spells out its log, so the frame built by drag_log is also checked against plain
// text. A stretch between two points takes eight steps whatever its length: 0,0 to 100,0 to
// 100,100 gives sixteen, 12.5 apart, and the ninth is 100,12.5 because the corner is not repeated.
// Clamping comes before the division: -5,950 and 2000,950 become 0,899 and 1439,899, so a step is
// 1439 / 8 = 179.875. Dividing first would give other positions on the way.
INSTANTIATE_TEST_SUITE_P(
    Drag, DragScroll,
    testing::Values(
        EventCase{"two_points_whole_log",
                  {},
                  {"drag", "-", "10,10", "20,20"},
                  {"mouse type=5 button=0 x=10 y=10",
                   "pause 50",
                   "mouse type=1 button=0 x=10 y=10 click=1",
                   "pause 50",
                   "mouse type=6 button=0 x=11.25 y=11.25 click=1",
                   "pause 20",
                   "mouse type=6 button=0 x=12.5 y=12.5 click=1",
                   "pause 20",
                   "mouse type=6 button=0 x=13.75 y=13.75 click=1",
                   "pause 20",
                   "mouse type=6 button=0 x=15 y=15 click=1",
                   "pause 20",
                   "mouse type=6 button=0 x=16.25 y=16.25 click=1",
                   "pause 20",
                   "mouse type=6 button=0 x=17.5 y=17.5 click=1",
                   "pause 20",
                   "mouse type=6 button=0 x=18.75 y=18.75 click=1",
                   "pause 20",
                   "mouse type=6 button=0 x=20 y=20 click=1",
                   "pause 20",
                   "pause 50",
                   "mouse type=2 button=0 x=20 y=20 click=1"}},
        EventCase{"three_points_ninth_step_at_100_12_5",
                  {},
                  {"drag", "-", "0,0", "100,0", "100,100"},
                  drag_log({"0", "0"},
                           {{"12.5", "0"},
                            {"25", "0"},
                            {"37.5", "0"},
                            {"50", "0"},
                            {"62.5", "0"},
                            {"75", "0"},
                            {"87.5", "0"},
                            {"100", "0"},
                            {"100", "12.5"},
                            {"100", "25"},
                            {"100", "37.5"},
                            {"100", "50"},
                            {"100", "62.5"},
                            {"100", "75"},
                            {"100", "87.5"},
                            {"100", "100"}},
                           {"100", "100"})},
        EventCase{"shift_on_every_event", {}, {"drag", "shift", "10,10", "20,20"},
                  drag_log({"10", "10"}, steps_10_10_to_20_20, {"20", "20"}, " flags=0x20000")},
        EventCase{"cmd_and_option", {}, {"drag", "cmd+alt", "10,10", "20,20"},
                  drag_log({"10", "10"}, steps_10_10_to_20_20, {"20", "20"}, " flags=0x180000")},
        EventCase{"text_after_the_second_number_ignored",
                  {},
                  {"drag", "-", "10,20px", "30,40"},
                  drag_log({"10", "20"},
                           {{"12.5", "22.5"},
                            {"15", "25"},
                            {"17.5", "27.5"},
                            {"20", "30"},
                            {"22.5", "32.5"},
                            {"25", "35"},
                            {"27.5", "37.5"},
                            {"30", "40"}},
                           {"30", "40"})},
        EventCase{"blank_after_the_comma_reads", {}, {"drag", "-", "10, 10", " 20,\t20"},
                  drag_log({"10", "10"}, steps_10_10_to_20_20, {"20", "20"})},
        EventCase{"points_clamped_before_the_steps",
                  display_1440x900,
                  {"drag", "-", "-5,950", "2000,950"},
                  drag_log({"0", "899"},
                           {{"179.875", "899"},
                            {"359.75", "899"},
                            {"539.625", "899"},
                            {"719.5", "899"},
                            {"899.375", "899"},
                            {"1079.25", "899"},
                            {"1259.125", "899"},
                            {"1439", "899"}},
                           {"1439", "899"})},
        EventCase{"equal_points_eight_steps_in_place",
                  {},
                  {"drag", "-", "5,5", "5,5"},
                  drag_log({"5", "5"},
                           {{"5", "5"}, {"5", "5"}, {"5", "5"}, {"5", "5"}, {"5", "5"}, {"5", "5"}, {"5", "5"}, {"5", "5"}},
                           {"5", "5"})},
        // A point that is no number must not become a position.
        EventCase{"not_a_number_point_clamped_to_zero", {}, {"drag", "-", "nan,10", "nan,20"},
                  drag_log({"0", "10"},
                           {{"0", "11.25"}, {"0", "12.5"}, {"0", "13.75"}, {"0", "15"}, {"0", "16.25"},
                            {"0", "17.5"}, {"0", "18.75"}, {"0", "20"}},
                           {"0", "20"})}),
    case_name<EventCase>);

// A pause follows the last notch too, so a count of 3 gives six entries.
std::vector<std::string> notches(int count, const std::string& wheel) {
    std::vector<std::string> log;
    for (int i = 0; i < count; ++i) {
        log.push_back(wheel);
        log.push_back("pause 25");
    }
    return log;
}

std::vector<std::string> move_then(const std::string& move, std::vector<std::string> wheel_log) {
    // Both entries go in front in this order; wheel_log is the function's own copy, so the
    // caller's list is not changed.
    wheel_log.insert(wheel_log.begin(), {move, "pause 50"});
    return wheel_log;
}

// The arguments are X, Y, direction, quantity and modifiers. A single hyphen for either coordinate
// is enough to scroll without moving, but "abc" and "--" are not hyphens: they read as 0 and move
// the pointer to 0,0. Up and left are +80, down and right -80. A quantity of 0, -4 or "many" still
// turns once, while "2x" is read as 2. A direction that is not recognised, "Up" included, is no
// error: its notches and pauses are posted with zero motion. An argument after the modifiers is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Scroll, DragScroll,
    testing::Values(
        EventCase{"at_the_pointer_three_down", {}, {"scroll", "-", "-", "down", "3", "-"},
                  notches(3, "scroll v=-80 h=0")},
        EventCase{"hyphen_y_only_does_not_move", {}, {"scroll", "100", "-", "up", "1", "-"},
                  notches(1, "scroll v=80 h=0")},
        EventCase{"hyphen_x_only_does_not_move", {}, {"scroll", "-", "100", "left", "2", "-"},
                  notches(2, "scroll v=0 h=80")},
        EventCase{"moves_first_then_right", {}, {"scroll", "10", "20", "right", "1", "-"},
                  move_then("mouse type=5 button=0 x=10 y=20", notches(1, "scroll v=0 h=-80"))},
        EventCase{"shift_on_the_move_and_every_notch", {}, {"scroll", "100", "100", "down", "2", "shift"},
                  move_then("mouse type=5 button=0 x=100 y=100 flags=0x20000",
                            notches(2, "scroll v=-80 h=0 flags=0x20000"))},
        EventCase{"quantity_0_turns_once", {}, {"scroll", "-", "-", "up", "0", "-"}, notches(1, "scroll v=80 h=0")},
        EventCase{"quantity_negative_turns_once", {}, {"scroll", "-", "-", "up", "-4", "-"},
                  notches(1, "scroll v=80 h=0")},
        EventCase{"quantity_letters_turns_once", {}, {"scroll", "-", "-", "up", "many", "-"},
                  notches(1, "scroll v=80 h=0")},
        EventCase{"quantity_read_up_to_the_letter", {}, {"scroll", "-", "-", "up", "2x", "-"},
                  notches(2, "scroll v=80 h=0")},
        EventCase{"capitalised_direction_no_motion", {}, {"scroll", "-", "-", "Up", "2", "-"},
                  notches(2, "scroll v=0 h=0")},
        EventCase{"unknown_direction_no_motion", {}, {"scroll", "-", "-", "sideways", "1", "-"},
                  notches(1, "scroll v=0 h=0")},
        EventCase{"clamped_move", display_1440x900, {"scroll", "5000", "-20", "down", "1", "-", "ignored"},
                  move_then("mouse type=5 button=0 x=1439 y=0", notches(1, "scroll v=-80 h=0"))},
        EventCase{"letters_move_to_zero", {}, {"scroll", "abc", "--", "down", "1", "-"},
                  move_then("mouse type=5 button=0 x=0 y=0", notches(1, "scroll v=-80 h=0"))}),
    case_name<EventCase>);

// A row gives a name, the settings, the arguments and the error message expected.
class DragScrollFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(DragScrollFailure, FailsBeforeAnyEvent) { check_failure(GetParam()); }

// The same text wherever the bad point stands in the path; the message does not say which one it
// was.
const std::string invalid_point = "drag : point invalide";

// With too few arguments the message is the command's own usage; drag needs its modifiers and at
// least two points. A blank before the comma is refused, although the Drag table accepts one after
// it. In the last row three good points come before "x,4", and the drag still fails as a whole:
// the points must all be read before the first event goes out, or the button would already be down
// when the error is found.
INSTANTIATE_TEST_SUITE_P(
    Failures, DragScrollFailure,
    testing::Values(
        FailureCase{"drag_one_point", {}, {"drag", "-", "10,10"}, "drag : MODS x,y x,y …"},
        FailureCase{"drag_mods_only", {}, {"drag", "-"}, "drag : MODS x,y x,y …"},
        FailureCase{"drag_nothing", {}, {"drag"}, "drag : MODS x,y x,y …"},
        FailureCase{"scroll_without_mods", {}, {"scroll", "1", "2", "up", "1"}, "scroll : X Y DIRECTION QUANTITE MODS"},
        FailureCase{"scroll_nothing", {}, {"scroll"}, "scroll : X Y DIRECTION QUANTITE MODS"},
        FailureCase{"second_point_letters", {}, {"drag", "-", "10,10", "abc"}, invalid_point},
        FailureCase{"semicolon_separator", {}, {"drag", "-", "10,10", "20;20"}, invalid_point},
        FailureCase{"blank_before_the_comma", {}, {"drag", "-", "10 ,20", "30,30"}, invalid_point},
        FailureCase{"first_point_bad", {}, {"drag", "-", "abc", "10,10"}, invalid_point},
        FailureCase{"missing_y", {}, {"drag", "-", "10,10", "20,"}, invalid_point},
        FailureCase{"missing_x", {}, {"drag", "-", "10,10", ",20"}, invalid_point},
        FailureCase{"single_number", {}, {"drag", "-", "10,10", "20"}, invalid_point},
        FailureCase{"bad_point_deep_in_the_path", {}, {"drag", "-", "1,1", "2,2", "3,3", "x,4", "5,5"},
                    invalid_point}),
    case_name<FailureCase>);

// A refused drag leaves the pointer where it was.
TEST(DragServe, BadPointLeavesThePointerAlone) {
    SimSetup setup;
    setup.set("POINTER", "42,43");
    // Two good points come before the bad one, so a drag that started early would have something
    // to post. The second request asks for the pointer in the same session, which also shows that
    // an error does not end it.
    Outcome outcome = run_sim(setup, {"serve"}, "1 drag - 10,10 20,20 30;30\n2 cursor\n");
    EXPECT_EQ(outcome.out, "1 err drag : point invalide\n2 ok 42 43\n");
    // The trust question is the only entry: the refused drag posted no move, press or pause, and
    // the cursor request adds nothing to the log.
    EXPECT_EQ(setup.log(), std::vector<std::string>{"trusted? yes"});
}

}  // namespace
