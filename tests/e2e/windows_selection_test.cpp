// windows, activate, clipboard and setclipboard over the simulated desktop:
// the exact replies, in serve and one-shot mode, and what each asked of or
// changed on the desktop. None of them meets the input gate.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "tests/e2e/one_shot_case.h"
#include "tests/e2e/sim_run.h"

namespace {

// Two windows: a terminal with all it can tell, and an active one that tells neither its place nor its process.
const Settings two_windows = {{"WINDOWS", "0x1|101|10,20,300x200|XTerm|Terminal;*0x2|0|-||Notes \xc3\xa9t\xc3\xa9"},
                              {"TRUSTED", "0"}};
// The listing once 0x1 has been activated: the two active flags are swapped against
// listed_notes_active, and everything else stays, the order of the windows included. Keys stand in
// alphabetical order, so 10,20,300x200 in the setting reads as height 200, width 300, x 10, y 20.
const std::string listed_terminal_active =
    R"({"windows":[{"active":true,"app":"XTerm","bounds":{"height":200,"width":300,"x":10,"y":20},"id":"0x1","pid":101,"title":"Terminal"},)"
    R"({"active":false,"app":null,"bounds":null,"id":"0x2","pid":null,"title":"Notes été"}]})";
// The listing at the start, where the * in the setting marks 0x2 as active. Its empty application,
// its - for a place and its process 0 each have to come out as null, not as "" or 0.
const std::string listed_notes_active =
    R"({"windows":[{"active":false,"app":"XTerm","bounds":{"height":200,"width":300,"x":10,"y":20},"id":"0x1","pid":101,"title":"Terminal"},)"
    R"({"active":true,"app":null,"bounds":null,"id":"0x2","pid":null,"title":"Notes été"}]})";

// The cases fill these fields by position, so their order must stay as it is.
struct ServeCase {
    const char* name;
    // Names go without their prefix: {"PRIMARY", "old"} starts the program with
    // MORVIK_SIM_PRIMARY=old.
    Settings settings;
    // One request per line, each led by the id that its reply repeats.
    std::string input;
    // Compared as a whole, so a missing, extra or reordered reply fails. A success with nothing to
    // tell still has the space after ok, as in "1 ok ".
    std::string replies;
    // Every entry in order; an empty list means that the request was refused before it reached the
    // desktop.
    std::vector<std::string> log;
};

class WindowsAndSelections : public testing::TestWithParam<ServeCase> {};

TEST_P(WindowsAndSelections, ReplyAndChangeTheDesktopExactly) {
    const ServeCase& c = GetParam();
    SimSetup setup;
    // The settings have to be in place before the run, which takes its environment from setup.
    for (const auto& [name, value] : c.settings) setup.set(name, value);
    Outcome outcome = run_sim(setup, {"serve"}, c.input);
    EXPECT_EQ(outcome.out, c.replies);
    // Holds for the cases with err replies too: a failed request neither ends the session nor
    // changes its exit status.
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(setup.log(), c.log);
}

// An activation that fails is still logged, since the desktop was asked; a bad argument leaves no
// entry. In the last case "====" decodes to no bytes and "/w==" to the single byte 0xFF, which is
// not UTF-8. Requests 1 to 5 all fail there, so the one entry comes from request 6, which still
// reads "kept".
INSTANTIATE_TEST_SUITE_P(
    Serve, WindowsAndSelections,
    testing::Values(
        ServeCase{"windows_listed_with_what_the_desktop_tells",
                  two_windows,
                  "1 windows\n",
                  "1 ok " + listed_notes_active + "\n",
                  {"windows?"}},
        ServeCase{"no_windows", {}, "1 windows\n", "1 ok {\"windows\":[]}\n", {"windows?"}},
        ServeCase{"activated_window_is_the_active_one_after",
                  two_windows,
                  "1 activate 0x1\n2 windows\n",
                  "1 ok \n2 ok " + listed_terminal_active + "\n",
                  {"activate 0x1", "windows?"}},
        ServeCase{"unknown_window_changes_nothing",
                  two_windows,
                  "1 activate 0x9\n2 windows\n",
                  "1 err Fenêtre inconnue : 0x9\n2 ok " + listed_notes_active + "\n",
                  {"activate 0x9", "windows?"}},
        ServeCase{"window_that_stays_behind_is_a_failure",
                  {{"WINDOWS", "~0x5|7|-|App|Stuck;*0x6|8|-|App|Front"}},
                  "1 activate 0x5\n",
                  "1 err La fenêtre 0x5 n'est pas devenue active.\n",
                  {"activate 0x5"}},
        ServeCase{"activate_without_an_id", two_windows, "1 activate\n", "1 err activate : ID\n", {}},
        // "a\nb é" in base64
        ServeCase{"written_text_read_back_the_other_selection_untouched",
                  {{"PRIMARY", "old"}},
                  "1 setclipboard YQpiIMOp\n2 clipboard\n3 clipboard primary\n",
                  "1 ok \n2 ok {\"text\":\"a\\nb é\"}\n3 ok {\"text\":\"old\"}\n",
                  {"selection clipboard = a\\x0Ab é", "selection? clipboard", "selection? primary"}},
        ServeCase{"primary_written_clipboard_untouched",
                  {{"CLIPBOARD", "kept"}},
                  "1 setclipboard eHl6 primary\n2 clipboard primary\n3 clipboard clipboard\n",
                  "1 ok \n2 ok {\"text\":\"xyz\"}\n3 ok {\"text\":\"kept\"}\n",
                  {"selection primary = xyz", "selection? primary", "selection? clipboard"}},
        ServeCase{"empty_selection_reads_as_empty_text", {}, "1 clipboard\n", "1 ok {\"text\":\"\"}\n",
                  {"selection? clipboard"}},
        ServeCase{"bad_texts_and_words_write_nothing",
                  {{"CLIPBOARD", "kept"}},
                  "1 setclipboard\n2 setclipboard ====\n3 setclipboard /w==\n4 setclipboard eHl6 secondary\n"
                  "5 clipboard Primary\n6 clipboard\n",
                  "1 err setclipboard : TEXTE [SÉLECTION]\n"
                  "2 err Texte vide : rien à mettre dans la sélection.\n"
                  "3 err Texte UTF-8 invalide.\n"
                  "4 err sélection : clipboard ou primary attendu, pas « secondary »\n"
                  "5 err sélection : clipboard ou primary attendu, pas « Primary »\n"
                  "6 ok {\"text\":\"kept\"}\n",
                  {"selection? clipboard"}}),
    case_name<ServeCase>);

// A fixture of its own, because a parameterized fixture is tied to one parameter type.
class OneShotWindowsAndSelections : public testing::TestWithParam<OneShotCase> {};

TEST_P(OneShotWindowsAndSelections, ExitWriteAndAskAsExpected) { check_one_shot(GetParam()); }

// Unlike in serve mode, a result is printed without id or ok, and a failure gives its bare message
// on standard error with status 1.
INSTANTIATE_TEST_SUITE_P(
    OneShot, OneShotWindowsAndSelections,
    testing::Values(
        OneShotCase{"windows", two_windows, {"windows"}, 0, listed_notes_active + "\n", "", {"windows?"}},
        OneShotCase{"activate_unknown", two_windows, {"activate", "0x3"}, 1, "", "Fenêtre inconnue : 0x3\n",
                    {"activate 0x3"}},
        OneShotCase{"clipboard_read", {{"PRIMARY", "sel\tected"}}, {"clipboard", "primary"}, 0,
                    "{\"text\":\"sel\\tected\"}\n", "", {"selection? primary"}},
        OneShotCase{"setclipboard_without_standard_input_text", {}, {"setclipboard"}, 1, "",
                    "Texte vide : rien à mettre dans la sélection.\n", {}},
        OneShotCase{"setclipboard_bad_word_reads_no_input", {}, {"setclipboard", "both"}, 1, "",
                    "sélection : clipboard ou primary attendu, pas « both »\n", {}}),
    case_name<OneShotCase>);

// One-shot setclipboard takes all of standard input, line breaks included.
TEST(OneShotSetClipboard, TakesAllOfStandardInput) {
    SimSetup setup;
    // The text goes in as it is, where a serve request would carry it in base64.
    Outcome outcome = run_sim(setup, {"setclipboard", "primary"}, "line 1\nline 2\n");
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.out, "");
    // Both line feeds arrive, the final one too; the log writes each as \x0A, which keeps the
    // entry on one line.
    EXPECT_EQ(setup.log(), std::vector<std::string>{"selection primary = line 1\\x0Aline 2\\x0A"});
}

}  // namespace
