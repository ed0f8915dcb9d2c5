// One-shot runs: exit statuses, exact standard output and error, and what the
// run asked the desktop, for the dispatcher, the gate and the read-only commands.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "tests/e2e/one_shot_case.h"
#include "tests/e2e/sim_run.h"

namespace {

const std::string usage =
    "Usage : morvik-input info|permissions|cursor|move|click|mouse|drag|scroll|type|key|keydown|keyup|elements|windows|activate|clipboard|setclipboard|serve\n";
const std::string unknown = "Commande inconnue.\n";
// Goes with status 3, which sets a refusal apart from the status 1 of an unknown command.
const std::string refused = "permission:accessibilite\n";

// Each row gives a name, the settings, the arguments, the exit status, standard output, standard
// error and the log of what the desktop was asked.
class OneShot : public testing::TestWithParam<OneShotCase> {};

TEST_P(OneShot, ExitsWritesAndAsksAsExpected) { check_one_shot(GetParam()); }

// Rows with empty settings run trusted, as their "trusted? yes" shows, so only the refusal has to
// be set.
const Settings untrusted = {{"TRUSTED", "0"}};
// The final newline belongs to the expected output, which is compared exactly.
const std::string info_800x600_none = R"({"width":800,"height":600,"accessibility":false,"screen":false,"serve":true})"
                                      "\n";

INSTANTIATE_TEST_SUITE_P(
    Commands, OneShot,
    testing::Values(
        OneShotCase{"no_command_word", {}, {}, 1, "", usage, {}},
        OneShotCase{"unknown_word", {}, {"frobnicate"}, 1, "", unknown, {"trusted? yes"}},
        OneShotCase{"unknown_word_untrusted_meets_the_gate_first", untrusted, {"frobnicate"}, 3, "", refused,
                    {"trusted? no"}},
        OneShotCase{"words_are_case_sensitive", {}, {"Info"}, 1, "", unknown, {"trusted? yes"}},
        OneShotCase{"shot_is_serve_only", {}, {"shot", "800", "600"}, 1, "", unknown, {"trusted? yes"}},
        OneShotCase{"shot_untrusted", untrusted, {"shot", "800", "600"}, 3, "", refused, {"trusted? no"}},
        OneShotCase{"settle_is_serve_only", {}, {"settle", "200", "3000"}, 1, "", unknown, {"trusted? yes"}},
        OneShotCase{"settle_untrusted", untrusted, {"settle", "200", "3000"}, 3, "", refused, {"trusted? no"}},
        OneShotCase{"gated_command_untrusted", untrusted, {"move", "10", "20"}, 3, "", refused, {"trusted? no"}},
        OneShotCase{"gate_before_the_argument_count", untrusted, {"move", "10"}, 3, "", refused, {"trusted? no"}},
        OneShotCase{"input_command_writes_nothing", {}, {"move", "10", "20"}, 0, "", "",
                    trusted_then({"mouse type=5 button=0 x=10 y=20"})},
        OneShotCase{"info_without_permissions",
                    {{"DISPLAY", "800x600"}, {"TRUSTED", "0"}, {"SCREEN", "0"}},
                    {"info"},
                    0,
                    info_800x600_none,
                    "",
                    {"screen? no", "trusted? no"}},
        OneShotCase{"info_ignores_arguments",
                    {{"DISPLAY", "800x600"}, {"TRUSTED", "0"}, {"SCREEN", "0"}},
                    {"info", "extra", "--help"},
                    0,
                    info_800x600_none,
                    "",
                    {"screen? no", "trusted? no"}},
        OneShotCase{"info_truncates_the_display_size",
                    {{"DISPLAY", "1440.9x900.99"}},
                    {"info"},
                    0,
                    R"({"width":1440,"height":900,"accessibility":true,"screen":true,"serve":true})"
                    "\n",
                    "",
                    {"screen? yes", "trusted? yes"}},
        OneShotCase{"info_with_one_permission",
                    {{"DISPLAY", "800x600"}, {"SCREEN", "0"}},
                    {"info"},
                    0,
                    R"({"width":800,"height":600,"accessibility":true,"screen":false,"serve":true})"
                    "\n",
                    "",
                    {"screen? no", "trusted? yes"}},
        OneShotCase{"permissions_prompts_then_reports",
                    {{"DISPLAY", "800x600"}, {"TRUSTED", "0"}, {"SCREEN", "0"}},
                    {"permissions", "extra"},
                    0,
                    info_800x600_none,
                    "",
                    {"prompt accessibility", "request screen", "screen? no", "trusted? no"}},
        OneShotCase{"cursor_truncates_toward_zero", {{"POINTER", "-3.7,10.99"}}, {"cursor"}, 0, "-3 10\n", "", {}},
        OneShotCase{"cursor_small_negative_is_zero", {{"POINTER", "-0.5,3"}}, {"cursor"}, 0, "0 3\n", "", {}},
        OneShotCase{"cursor_off_the_main_display", {{"POINTER", "-1500.2,2400.8"}, {"DISPLAY", "800x600"}},
                    {"cursor"}, 0, "-1500 2400\n", "", {}},
        // Read-only, so never gated; the simulated desktop has no tree to read.
        OneShotCase{"elements_where_there_is_no_tree", untrusted, {"elements"}, 1, "",
                    "ce bureau n'a pas d'arbre d'accessibilité\n", {}},
        OneShotCase{"elements_of_a_scope_it_does_not_know", {}, {"elements", "everything"}, 1, "",
                    "elements : [all|focused]\n", {}},
        OneShotCase{"cursor_ungated_ignores_arguments",
                    {{"POINTER", "5,6"}, {"TRUSTED", "0"}},
                    {"cursor", "1", "2", "3"},
                    0,
                    "5 6\n",
                    "",
                    {}}),
    case_name<OneShotCase>);

// The first word of each line of the help that is indented: the commands and modes it lists.
std::vector<std::string> listed_words(const std::string& help) {
    std::istringstream lines(help);
    std::vector<std::string> words;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
        words.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return words;
}

bool lists(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// With no display and no permission, help asks the desktop nothing, is never
// gated, and names every command of the usage line, those of serve mode only,
// and every mode.
TEST(Help, ListsEveryCommandAndModeWithoutAskingTheDesktop) {
    SimSetup setup;
    setup.set("TRUSTED", "0");
    setup.set("DISPLAY", "0x0");
    Outcome help = run_sim(setup, {"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(setup.log(), std::vector<std::string>{});
    std::vector<std::string> words = listed_words(help.out);
    std::string commands = usage.substr(usage.find(' ', 8) + 1);
    commands.pop_back();  // the line feed
    std::istringstream usage_words(commands);
    for (std::string word; std::getline(usage_words, word, '|');) EXPECT_TRUE(lists(words, word)) << word;
    for (const char* word : {"shot", "settle", "mcp", "--version", "--help", "help"})
        EXPECT_TRUE(lists(words, word)) << word;

    Outcome same = run_sim(setup, {"help"});
    EXPECT_EQ(same.exit_status, 0);
    EXPECT_EQ(same.out, help.out);
}

// The reply of a one-shot command goes out from the command's own thread when
// standard output has room for it; a host whose pipe is full and who reads no
// more must not keep the process alive for it.
TEST(OneShotOutput, AReplyToAFullPipeThatNobodyReadsEndsTheProcessWithStatus1) {
    SimSetup setup;
    setup.set("POINTER", "5,6");
    // The read end stays open in this variable until the test is over. Were it closed, the child's
    // write would fail at once instead of finding a full pipe.
    Pipe output = make_pipe();
    // Lets the filling loop stop with an error when there is no room, where a blocking write would
    // hang the test. The flag belongs to the open pipe end, which the child will share as its
    // standard output, so it has to be cleared before the start.
    ASSERT_EQ(fcntl(output.write.get(), F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, 'x');
    while (write(output.write.get(), filler.data(), filler.size()) > 0) {
    }
    // Blocking again, as a host's pipe is: a write that finds no room waits.
    ASSERT_EQ(fcntl(output.write.get(), F_SETFL, 0), 0);
    // Started only once the pipe is full, so that the short reply "5 6" already finds no room.
    pid_t pid = start_process({MORVIK_SIM_PROGRAM, "cursor"}, setup.environment(),
                              {{output.write.get(), STDOUT_FILENO}});
    // Status 1 tells the host that the reply was not delivered, although the command itself is
    // valid. The ten seconds are an upper bound for the wait, not the expected duration.
    EXPECT_EQ(wait_status_within(pid, std::chrono::seconds(10)), 1);
}

}  // namespace
