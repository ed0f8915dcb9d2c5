// move, click and mouse as the exact events and pauses they post.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "tests/e2e/one_shot_case.h"
#include "tests/e2e/sim_run.h"

namespace {

// Runs the move, click and mouse commands against a simulated desktop and compares what they post.
// Three tables of rows go through one parameterised test that expects the listed events and
// pauses, and a second test checks that calls with too few arguments fail with the command's usage
// line. Settings such as DISPLAY and POINTER fix the screen size and the starting pointer, so
// every expected coordinate can be worked out from its row. The last two tests run serve and mcp
// sessions, where several requests share one process and its pointer.
class MouseCommands : public testing::TestWithParam<EventCase> {};

// The Move, Click and Mouse tables all run through this body. Pauses are listed among the events,
// so a changed delay or a different order breaks a row just as a wrong coordinate does.
TEST_P(MouseCommands, PostExactlyTheseEventsAndPauses) { check_events(GetParam()); }

// Coordinates start at 0, so on this display the largest ones posted for given numbers are 1439
// and 899. Rows with empty settings keep to small coordinates, which no clamping alters.
const Settings display_1440x900 = {{"DISPLAY", "1440x900"}};

// A click first moves the pointer, then presses and releases. The move carries no click number,
// and no event has a flags field because no modifier is held. Rows whose count is 1, 0, negative
// or not a number share this list, as does the row with unknown modifier words.
const std::vector<std::string> single_click_at_10_20 = {
    "mouse type=5 button=0 x=10 y=20", "pause 50",
    "mouse type=1 button=0 x=10 y=20 click=1", "pause 30",
    "mouse type=2 button=0 x=10 y=20 click=1",
};

// The pointer moves once, however many clicks follow. The second press and release carry click=2,
// which is how macOS applications tell a double click from two single ones. The pause of 90 stands
// between clicks only, so none follows the last release.
const std::vector<std::string> double_click_at_10_20 = {
    "mouse type=5 button=0 x=10 y=20", "pause 50",
    "mouse type=1 button=0 x=10 y=20 click=1", "pause 30",
    "mouse type=2 button=0 x=10 y=20 click=1", "pause 90",
    "mouse type=1 button=0 x=10 y=20 click=2", "pause 30",
    "mouse type=2 button=0 x=10 y=20 click=2",
};

// Each coordinate is read as the longest decimal number at its start, then clamped to the display:
// 12.75px gives 12.75, 3e2 gives 300 and abc gives 0. The row with 0x20 and inf rules out a plain
// strtod, which would read 32 and infinity. Overflow still clamps by sign, so 1e400 gives 1439 and
// -1e400 gives 0. For move a hyphen is just text that reads as 0; POINTER is set to 300,300 in
// that row so that using the pointer instead would show.
INSTANTIATE_TEST_SUITE_P(
    Move, MouseCommands,
    testing::Values(
        EventCase{"plain", {}, {"move", "10", "20"}, {"mouse type=5 button=0 x=10 y=20"}},
        EventCase{"fractions_kept", display_1440x900, {"move", "1438.5", "0.25"},
                  {"mouse type=5 button=0 x=1438.5 y=0.25"}},
        EventCase{"extra_arguments_ignored", {}, {"move", "10", "20", "30"}, {"mouse type=5 button=0 x=10 y=20"}},
        EventCase{"negative_x_clamped", display_1440x900, {"move", "-3", "450.5"},
                  {"mouse type=5 button=0 x=0 y=450.5"}},
        EventCase{"display_size_clamped_to_last_pixel", display_1440x900, {"move", "1440", "900"},
                  {"mouse type=5 button=0 x=1439 y=899"}},
        EventCase{"far_outside_clamped", display_1440x900, {"move", "5000", "-20"},
                  {"mouse type=5 button=0 x=1439 y=0"}},
        EventCase{"letters_read_as_zero", {}, {"move", "abc", "10"}, {"mouse type=5 button=0 x=0 y=10"}},
        EventCase{"hyphen_reads_as_zero", {{"POINTER", "300,300"}}, {"move", "-", "-"},
                  {"mouse type=5 button=0 x=0 y=0"}},
        EventCase{"number_prefix_and_exponent", {}, {"move", "12.75px", "3e2"},
                  {"mouse type=5 button=0 x=12.75 y=300"}},
        EventCase{"not_decimal_reads_as_zero", display_1440x900, {"move", "0x20", "inf"},
                  {"mouse type=5 button=0 x=0 y=0"}},
        EventCase{"huge_number_clamped", display_1440x900, {"move", "1e400", "-1e400"},
                  {"mouse type=5 button=0 x=1439 y=0"}}),
    case_name<EventCase>);

// Here a hyphen in either coordinate takes the whole pointer position and drops the other number:
// "- 200" with the pointer at 30.5,40.25 clicks at 30.5,40.25, not at y=200. That position is
// posted unclamped, while given numbers are clamped as for move. Counts below 1 or unreadable give
// one click, and 2x gives two. Modifier words ignore case, but button names do not: Right is not
// right and falls to button 4, the one for unknown names. Left uses types 1 and 2, right 3 and 4,
// the others 25 and 26.
INSTANTIATE_TEST_SUITE_P(
    Click, MouseCommands,
    testing::Values(
        EventCase{"count_2", {}, {"click", "10", "20", "left", "2", "-"}, double_click_at_10_20},
        EventCase{"count_2x", {}, {"click", "10", "20", "left", "2x", "-"}, double_click_at_10_20},
        EventCase{"count_1", {}, {"click", "10", "20", "left", "1", "-"}, single_click_at_10_20},
        EventCase{"count_0", {}, {"click", "10", "20", "left", "0", "-"}, single_click_at_10_20},
        EventCase{"count_negative", {}, {"click", "10", "20", "left", "-3", "-"}, single_click_at_10_20},
        EventCase{"count_letters", {}, {"click", "10", "20", "left", "abc", "-"}, single_click_at_10_20},
        EventCase{"unknown_modifier_words", {}, {"click", "10", "20", "left", "1", "hyper+fn"}, single_click_at_10_20},
        EventCase{"count_3_with_cmd",
                  {},
                  {"click", "10", "20", "left", "3", "cmd"},
                  {"mouse type=5 button=0 x=10 y=20 flags=0x100000", "pause 50",
                   "mouse type=1 button=0 x=10 y=20 click=1 flags=0x100000", "pause 30",
                   "mouse type=2 button=0 x=10 y=20 click=1 flags=0x100000", "pause 90",
                   "mouse type=1 button=0 x=10 y=20 click=2 flags=0x100000", "pause 30",
                   "mouse type=2 button=0 x=10 y=20 click=2 flags=0x100000", "pause 90",
                   "mouse type=1 button=0 x=10 y=20 click=3 flags=0x100000", "pause 30",
                   "mouse type=2 button=0 x=10 y=20 click=3 flags=0x100000"}},
        EventCase{"shift_and_control",
                  {},
                  {"click", "10", "20", "left", "1", "Ctrl,SHIFT"},
                  {"mouse type=5 button=0 x=10 y=20 flags=0x60000", "pause 50",
                   "mouse type=1 button=0 x=10 y=20 click=1 flags=0x60000", "pause 30",
                   "mouse type=2 button=0 x=10 y=20 click=1 flags=0x60000"}},
        EventCase{"hyphen_x_takes_the_pointer",
                  {{"POINTER", "30.5,40.25"}},
                  {"click", "-", "200", "left", "1", "-"},
                  {"mouse type=5 button=0 x=30.5 y=40.25", "pause 50",
                   "mouse type=1 button=0 x=30.5 y=40.25 click=1", "pause 30",
                   "mouse type=2 button=0 x=30.5 y=40.25 click=1"}},
        EventCase{"hyphen_y_takes_the_pointer",
                  {{"POINTER", "30.5,40.25"}},
                  {"click", "7", "-", "left", "1", "-"},
                  {"mouse type=5 button=0 x=30.5 y=40.25", "pause 50",
                   "mouse type=1 button=0 x=30.5 y=40.25 click=1", "pause 30",
                   "mouse type=2 button=0 x=30.5 y=40.25 click=1"}},
        EventCase{"pointer_position_not_clamped",
                  {{"POINTER", "-50,2000"}, {"DISPLAY", "1440x900"}},
                  {"click", "-", "-", "left", "1", "-"},
                  {"mouse type=5 button=0 x=-50 y=2000", "pause 50",
                   "mouse type=1 button=0 x=-50 y=2000 click=1", "pause 30",
                   "mouse type=2 button=0 x=-50 y=2000 click=1"}},
        EventCase{"clamped",
                  display_1440x900,
                  {"click", "5000", "-20", "left", "1", "-"},
                  {"mouse type=5 button=0 x=1439 y=0", "pause 50",
                   "mouse type=1 button=0 x=1439 y=0 click=1", "pause 30",
                   "mouse type=2 button=0 x=1439 y=0 click=1"}},
        EventCase{"right",
                  {},
                  {"click", "1", "2", "right", "1", "-"},
                  {"mouse type=5 button=0 x=1 y=2", "pause 50", "mouse type=3 button=1 x=1 y=2 click=1", "pause 30",
                   "mouse type=4 button=1 x=1 y=2 click=1"}},
        EventCase{"capitalised_right_is_button_4",
                  {},
                  {"click", "1", "2", "Right", "1", "-"},
                  {"mouse type=5 button=0 x=1 y=2", "pause 50", "mouse type=25 button=4 x=1 y=2 click=1", "pause 30",
                   "mouse type=26 button=4 x=1 y=2 click=1"}},
        EventCase{"middle",
                  {},
                  {"click", "1", "2", "middle", "1", "-"},
                  {"mouse type=5 button=0 x=1 y=2", "pause 50", "mouse type=25 button=2 x=1 y=2 click=1", "pause 30",
                   "mouse type=26 button=2 x=1 y=2 click=1"}},
        EventCase{"back",
                  {},
                  {"click", "1", "2", "back", "1", "-", "ignored"},
                  {"mouse type=5 button=0 x=1 y=2", "pause 50", "mouse type=25 button=3 x=1 y=2 click=1", "pause 30",
                   "mouse type=26 button=3 x=1 y=2 click=1"}}),
    case_name<EventCase>);

// The mouse command takes no coordinates, so the position in its events can only come from this
// setting.
const Settings pointer_at_7_8 = {{"POINTER", "7,8"}};

// Each call posts one event at the current pointer, with no move before it and no pause. Only the
// exact word down presses; anything else releases, so both Down and press give the release types 2
// and 4. An unknown button name becomes button 4, as for click. A pointer outside the display is
// kept as it is: -100,5000 is posted unchanged on a 1440x900 screen.
INSTANTIATE_TEST_SUITE_P(
    Mouse, MouseCommands,
    testing::Values(
        EventCase{"down_left", pointer_at_7_8, {"mouse", "down", "left"}, {"mouse type=1 button=0 x=7 y=8 click=1"}},
        EventCase{"up_left", pointer_at_7_8, {"mouse", "up", "left"}, {"mouse type=2 button=0 x=7 y=8 click=1"}},
        EventCase{"capitalised_down_releases", pointer_at_7_8, {"mouse", "Down", "left"},
                  {"mouse type=2 button=0 x=7 y=8 click=1"}},
        EventCase{"press_releases", pointer_at_7_8, {"mouse", "press", "right"},
                  {"mouse type=4 button=1 x=7 y=8 click=1"}},
        EventCase{"down_right", pointer_at_7_8, {"mouse", "down", "right"}, {"mouse type=3 button=1 x=7 y=8 click=1"}},
        EventCase{"down_middle", pointer_at_7_8, {"mouse", "down", "middle"},
                  {"mouse type=25 button=2 x=7 y=8 click=1"}},
        EventCase{"down_unknown_button", pointer_at_7_8, {"mouse", "down", "Left"},
                  {"mouse type=25 button=4 x=7 y=8 click=1"}},
        EventCase{"pointer_not_clamped", {{"POINTER", "-100,5000"}, {"DISPLAY", "1440x900"}},
                  {"mouse", "down", "back"}, {"mouse type=25 button=3 x=-100 y=5000 click=1"}}),
    case_name<EventCase>);

// Kept apart from MouseCommands because its rows hold an expected message instead of a list of
// events.
class MouseUsage : public testing::TestWithParam<FailureCase> {};

TEST_P(MouseUsage, FailsWithTheUsageAndPostsNothing) { check_failure(GetParam()); }

// The rows stop short of the full count: move needs two arguments, click five and mouse two. A
// lone hyphen for click does not stand in for the missing ones. Too many arguments are no error,
// as the Move and Click tables show.
INSTANTIATE_TEST_SUITE_P(
    ShortCounts, MouseUsage,
    testing::Values(FailureCase{"move_without_arguments", {}, {"move"}, "move : X Y"},
                    FailureCase{"move_without_y", {}, {"move", "10"}, "move : X Y"},
                    FailureCase{"click_without_mods", {}, {"click", "10", "20", "left", "1"},
                                "click : X Y BOUTON NOMBRE MODS"},
                    FailureCase{"click_with_x_only", {}, {"click", "-"}, "click : X Y BOUTON NOMBRE MODS"},
                    FailureCase{"mouse_without_button", {}, {"mouse", "down"}, "mouse : down|up BOUTON"},
                    FailureCase{"mouse_without_arguments", {}, {"mouse"}, "mouse : down|up BOUTON"}),
    case_name<FailureCase>);

// In serve mode the pointer stays where the last event put it, and the event
// source made by the first command serves every later one.
TEST(MouseCommandsServe, LaterCommandsActWhereEarlierOnesLeftThePointer) {
    SimSetup setup;
    // Each line starts with a request number that the reply repeats. No POINTER is set, so the
    // 100,200 in later replies and events can only come from request 1.
    Outcome outcome = run_sim(setup, {"serve"}, "1 move 100 200\n2 mouse down left\n3 cursor\n4 mouse up left\n");
    // A reply with nothing to tell still has a space after ok, and the comparison covers it.
    EXPECT_EQ(outcome.out, "1 ok \n2 ok \n3 ok 100 200\n4 ok \n");
    // Four requests leave three events, since cursor only reads the position. The press and the
    // release are separate requests, yet both land on 100,200.
    EXPECT_EQ(setup.log(), trusted_then({"mouse type=5 button=0 x=100 y=200", "mouse type=1 button=0 x=100 y=200 click=1",
                                         "mouse type=2 button=0 x=100 y=200 click=1"}));
}

// Through MCP the modifiers are a list of words, however long: each one is
// held, the last as well as the first.
TEST(McpPointer, EveryModifierOfALongListIsHeld) {
    std::string modifiers;
    // Twenty copies of ten characters make 200 characters before the last word. Each copy ends in
    // a comma, so "shift" can close the array as valid JSON.
    for (int i = 0; i < 20; ++i) modifiers += R"("control",)";
    // Two JSON-RPC messages, one to a line, with initialize first as the protocol requires. The
    // newlines sit in ordinary literals because a raw one would keep the backslash and the n as
    // two characters.
    std::string input =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"click","arguments":{"x":1,"y":1,)"
        R"("modifiers":[)" + modifiers + R"("shift"]}}})" "\n";
    SimSetup setup;
    Outcome outcome = run_sim(setup, {"mcp"}, input);
    EXPECT_EQ(outcome.exit_status, 0);
    // A tool that fails reports it inside its result, so the exit status alone would not show it.
    EXPECT_NE(outcome.out.find(R"("isError":false)"), std::string::npos) << outcome.out;
    std::vector<std::string> mouse_events;
    // Keeps only lines that begin with the word mouse, leaving out pauses, the trust query and the
    // creation of the source.
    for (const std::string& line : setup.log())
        if (line.rfind("mouse ", 0) == 0) mouse_events.push_back(line);
    // Stops the test on a wrong count; with an empty list the loop below would pass without
    // checking anything.
    ASSERT_EQ(mouse_events.size(), 3u);  // the move, the press and the release
    // Shift is 0x20000 and control 0x40000, together 0x60000; repeating control adds nothing. If
    // the end of the list were cut off, shift would be lost and the flags would read 0x40000.
    for (const std::string& event : mouse_events)
        EXPECT_TRUE(event.ends_with(" flags=0x60000")) << event;
}

}  // namespace
