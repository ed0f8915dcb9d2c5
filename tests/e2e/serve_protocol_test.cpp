// Serve mode fed a whole input at once: the reply lines, byte for byte, the
// exit at the end of input, and how request lines are cut into tokens.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "tests/e2e/one_shot_case.h"
#include "tests/e2e/sim_run.h"

namespace {

using namespace std::string_literals;

// One whole session: the desktop's settings, the bytes sent and the bytes expected back. args
// stands last and has a default, so a row can leave it out and run plain serve mode.
struct TranscriptCase {
    const char* name;
    Settings settings;
    std::string input;
    std::string replies;
    std::vector<std::string> args = {"serve"};
};

class Transcript : public testing::TestWithParam<TranscriptCase> {};

TEST_P(Transcript, RepliesExactlyAndEndsWithStatusZero) {
    const TranscriptCase& c = GetParam();
    SimSetup setup;
    // Puts the pointer at a known place, so a cursor request with no move before it answers 3 4.
    setup.set("POINTER", "3,4");
    for (const auto& [name, value] : c.settings) setup.set(name, value);
    Outcome outcome = run_sim(setup, c.args, c.input);
    EXPECT_EQ(outcome.out, c.replies);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.err, "");  // serve mode never writes there
}

const Settings untrusted = {{"TRUSTED", "0"}};

// An unknown word counts as gated: bogus answers err when trusted but perm when not, while cursor,
// info and permissions answer either way. A failed request does not disturb the ones after it:
// move without arguments fails, then move 5 6 sets the position that cursor reads back. Ids are
// echoed, not checked for repeats, so the same one may come twice. A last line counts even without
// its line feed.
INSTANTIATE_TEST_SUITE_P(
    Replies, Transcript,
    testing::Values(
        TranscriptCase{"bare_success_ends_with_a_space", {}, "7 move 1 2\n", "7 ok \n"},
        TranscriptCase{"success_with_output", {}, "8 cursor\n", "8 ok 3 4\n"},
        TranscriptCase{"info_line",
                       {{"DISPLAY", "800x600"}, {"TRUSTED", "0"}, {"SCREEN", "0"}},
                       "9 info\n",
                       R"(9 ok {"width":800,"height":600,"accessibility":false,"screen":false,"serve":true})"
                       "\n"},
        TranscriptCase{"failure", {}, "10 move 1\n", "10 err move : X Y\n"},
        TranscriptCase{"unknown_word", {}, "1 bogus\n", "1 err Commande inconnue.\n"},
        TranscriptCase{"unknown_word_untrusted", untrusted, "1 bogus\n", "1 perm permission:accessibilite\n"},
        TranscriptCase{"serve_is_no_request_word", {}, "1 serve\n", "1 err Commande inconnue.\n"},
        TranscriptCase{"serve_untrusted", untrusted, "1 serve\n", "1 perm permission:accessibilite\n"},
        TranscriptCase{"gated_untrusted", untrusted, "1 click 1 2 left 1 -\n", "1 perm permission:accessibilite\n"},
        TranscriptCase{"read_only_commands_ungated_with_extra_arguments",
                       {{"DISPLAY", "800x600"}, {"TRUSTED", "0"}, {"SCREEN", "0"}},
                       "1 cursor x\n2 info y z\n3 permissions w\n",
                       "1 ok 3 4\n"
                       R"(2 ok {"width":800,"height":600,"accessibility":false,"screen":false,"serve":true})"
                       "\n"
                       R"(3 ok {"width":800,"height":600,"accessibility":false,"screen":false,"serve":true})"
                       "\n"},
        TranscriptCase{"next_request_after_a_failure", {}, "1 move\n2 move 5 6\n3 cursor\n",
                       "1 err move : X Y\n2 ok \n3 ok 5 6\n"},
        TranscriptCase{"same_id_twice", {}, "1 cursor\n1 move 6 7\n1 cursor\n", "1 ok 3 4\n1 ok \n1 ok 6 7\n"},
        TranscriptCase{"id_is_any_token", {}, "\xc3\xa9t\xc3\xa9-42/x cursor\n", "\xc3\xa9t\xc3\xa9-42/x ok 3 4\n"},
        TranscriptCase{"no_input", {}, "", ""},
        TranscriptCase{"extra_serve_arguments_ignored", {}, "1 cursor\n", "1 ok 3 4\n", {"serve", "extra", "cursor"}},
        TranscriptCase{"last_line_without_line_feed", {}, "1 cursor\n2 cursor", "1 ok 3 4\n2 ok 3 4\n"},
        TranscriptCase{"last_line_ending_in_cr_only", {}, "1 cursor\r", "1 ok 3 4\n"}),
    case_name<TranscriptCase>);

// Only spaces separate tokens, and a line with fewer than two tokens gets no reply: 6, tab, cursor
// is a single token, so only request 7 is answered. A zero byte ends the line: move 5, zero, 6
// keeps one argument and fails. The s suffix keeps the bytes after a zero, which a plain literal
// would lose on becoming a std::string. CR is dropped at the end of a line but elsewhere stays in
// its token and is echoed as a space: the id CR c CR comes back as space c space, and the
// separator then makes two spaces before err.
INSTANTIATE_TEST_SUITE_P(
    Tokens, Transcript,
    testing::Values(
        TranscriptCase{"cr_lf", {}, "1 cursor\r\n", "1 ok 3 4\n"},
        TranscriptCase{"line_ends_in_any_mix", {}, "1 cursor\r\r\r\n2 move 5 6\r\n\r\n\r\r\n3 cursor\n\r\n",
                       "1 ok 3 4\n2 ok \n3 ok 5 6\n"},
        TranscriptCase{"runs_of_spaces", {}, "   5    move   8     9   \n6 cursor\n", "5 ok \n6 ok 8 9\n"},
        TranscriptCase{"tab_makes_id_and_word_one_token", {}, "6\tcursor\n7 cursor\n", "7 ok 3 4\n"},
        TranscriptCase{"tab_inside_a_word", {}, "6 cursor\tx\n", "6 err Commande inconnue.\n"},
        TranscriptCase{"zero_byte_ends_the_line", {}, "8 cursor\0 more words\n"s, "8 ok 3 4\n"},
        TranscriptCase{"zero_byte_cuts_the_arguments", {}, "9 move 5\0 6\n"s, "9 err move : X Y\n"},
        TranscriptCase{"zero_byte_before_the_word", {}, "11\0 cursor\n12 cursor\n"s, "12 ok 3 4\n"},
        TranscriptCase{"lines_without_a_command_word", {},
                       "\n   \n\r\n\r\r\n\0 1 cursor\nonlyid\n  onlyid  \r\n12 cursor\n"s, "12 ok 3 4\n"},
        TranscriptCase{"long_token", {}, "1 cursor " + std::string(300000, 'x') + "\n2 cursor\n",
                       "1 ok 3 4\n2 ok 3 4\n"},
        TranscriptCase{"long_id_echoed_whole", {}, std::string(5000, 'i') + " move 1 1\n",
                       std::string(5000, 'i') + " ok \n"},
        // A host reading universal newlines takes a lone CR for a line end.
        TranscriptCase{"cr_in_the_id_echoed_as_a_space", {}, "a\rb cursor\n\rc\r move 1\n",
                       "a b ok 3 4\n c  err move : X Y\n"},
        TranscriptCase{"cr_in_the_id_of_a_permission_failure", untrusted, "x\r\ry move 1 2\n",
                       "x  y perm permission:accessibilite\n"}),
    case_name<TranscriptCase>);

// A drag of n points 0,0 1,1 ... as one serve request line, and what follows it.
std::string drag_line(int points, const std::string& tail) {
    // The tail goes in before the line feed, so with 156 points (3 + 156 = 159 tokens) " abc"
    // becomes token 160 of the same request.
    std::string line = "1 drag -";
    for (int i = 0; i < points; ++i) line += " " + std::to_string(i) + "," + std::to_string(i);
    return line + tail + "\n";
}

// 159 tokens are id, word, MODS and 156 points; a 157th point must not be read
// at all, so making it unreadable shows it: read, it would fail the drag.
TEST(ServeTokens, ADragCarriesAtMost156Points) {
    SimSetup full;
    SimSetup over;
    ServeSession at_limit(full);
    ServeSession beyond(over);
    // Both requests go out before either reply is awaited, so the two long drags run side by side
    // instead of one after the other.
    at_limit.send(drag_line(156, ""));
    beyond.send(drag_line(156, " abc"));
    EXPECT_EQ(at_limit.read_line(std::chrono::seconds(60)), "1 ok ");
    EXPECT_EQ(beyond.read_line(std::chrono::seconds(60)), "1 ok ");
    EXPECT_EQ(at_limit.end(), 0);
    EXPECT_EQ(beyond.end(), 0);

    std::vector<std::string> log = full.log();
    EXPECT_EQ(over.log(), log);
    // back() below needs at least one line, so an empty log has to stop the test here.
    ASSERT_FALSE(log.empty());
    size_t drag_events = 0;
    // rfind from position 0 can match only at the start of the line, so this adds 1 for each line
    // with that prefix.
    for (const std::string& line : log) drag_events += line.rfind("mouse type=6 ", 0) == 0;
    // 156 points make 155 segments, each dragged in 8 steps: 1240 events.
    EXPECT_EQ(drag_events, 8u * 155u);
    // Points count from 0, so the button comes up at the 156th, 155,155.
    EXPECT_EQ(log.back(), "mouse type=2 button=0 x=155 y=155 click=1");
}

}  // namespace
