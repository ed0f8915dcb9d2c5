// key, keydown, keyup and type on the simulated desktop: exit status, messages,
// and the exact events and pauses they post.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "tests/e2e/one_shot_case.h"
#include "tests/e2e/sim_run.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"

namespace {

using namespace std::string_literals;
using Log = std::vector<std::string>;

// Each constant is a single bit, so a combination is their bitwise OR and the log shows the sum:
// control | shift appears as flags=0x60000, command | control as flags=0x140000.
constexpr unsigned shift = 0x20000;
constexpr unsigned control = 0x40000;
constexpr unsigned command = 0x100000;

// Order matters: the tests compare whole logs, so the parts must be given in the order the lines
// are logged. An empty part adds nothing. A bare {"pause 40"} among the arguments becomes a Log of
// one line.
Log joined(std::initializer_list<Log> parts) {
    Log all;
    for (const Log& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Flags are printed in lower-case hex without padding: key_event(8, "down", control) gives "key
// code=8 down flags=0x40000", and no flags gives "flags=0x0", not an absent field. The longest
// line an int and an unsigned can produce here fits in 64 bytes.
std::string key_event(int code, const char* direction, unsigned flags) {
    char line[64];
    std::snprintf(line, sizeof line, "key code=%d %s flags=0x%x", code, direction, flags);
    return line;
}

// key: down, 15 ms, up, both with the combination's flags.
Log pressed(int code, unsigned flags) { return {key_event(code, "down", flags), "pause 15", key_event(code, "up", flags)}; }

// A modifier-only combination: the modifier key down with the flags, up with none.
Log modifier_pressed(int code, unsigned flags) { return {key_event(code, "down", flags), key_event(code, "up", 0)}; }

// For keys the log identifies by name instead of by code. snprintf cuts a line that would pass 95
// characters, and the comparison would then fail on a shortened text; the names used here, up to
// 13 characters, stay far below that.
std::string named_key_event(const char* name, const char* direction, unsigned flags) {
    char line[96];
    std::snprintf(line, sizeof line, "key name=%s %s flags=0x%x", name, direction, flags);
    return line;
}

// Same shape as pressed, with the 15 ms hold and the flags on both events; only the way the key is
// identified differs. Repeats are built by placing {"pause 40"} between two of these.
Log named_pressed(const char* name, unsigned flags) {
    return {named_key_event(name, "down", flags), "pause 15", named_key_event(name, "up", flags)};
}

// type: one key event pair carrying the text (written as the log quotes it),
// then the pause after every pair.
Log chunk(const std::string& quoted) {
    return {"key code=0 down text=\"" + quoted + "\"", "key code=0 up text=\"" + quoted + "\"", "pause 8"};
}

// type: Tab or Return as a real key, flags 0.
Log typed_key(int code) { return {key_event(code, "down", 0), key_event(code, "up", 0), "pause 8"}; }

// Expected even where the command then fails on its arguments: key without a combination still
// logs this one line, so the gate is asked before the arguments are checked.
const Log gate = {"trusted? yes"};
// Logged once, just before the first event, however many follow. Its absence from a failing case's
// log therefore also shows that no event was begun.
const Log first_event = {"source"};
// A token that is no named key builds the character map first, once.
const Log layout_scan = {"layout"};

// Must stay above the settings that use it: objects at namespace scope are initialised in the
// order they are defined within a file, and the three below build their paths from this string.
const std::string layouts = MORVIK_LAYOUTS_DIR;
// Differs from the default layout in ways the cases rely on: a is key 12 instead of 0, plus is key
// 44 with shift, and minus is key 24.
const Settings french = {{"LAYOUT", layouts + "/fr.txt"}};
const Settings german = {{"LAYOUT", layouts + "/de.txt"}};
// Lacks the character 1, so key 1 fails under it. plus and minus still work here and give key 24
// with shift and key 27, the codes expected when no key for = or - is found.
const Settings letters_only = {{"LAYOUT", layouts + "/bare.txt"}};

// The cases fill this by position, so a new or moved field means changing key_ok, key_fails, typed
// and the cases written out in full. GoogleTest wants parameter names that are unique within one
// instantiation and made of letters, digits and underscores.
struct KeyboardCase {
    const char* name;
    Settings settings;
    std::vector<std::string> args;
    // A std::string instead of a C string because input may hold a zero byte, as in
    // other_controls_are_text; there the byte is appended as a char, since a plain literal would
    // end at it.
    std::string stdin_bytes;
    int status;
    // The exact text of standard error, final newline included; empty when the command succeeds.
    std::string err;
    // The complete log, pauses and queries included, not just the events of interest.
    Log log;
};

// Holds no state: each case builds its own SimSetup in the test body, so settings and log lines do
// not carry over from one case to the next.
class OneShotKeyboard : public testing::TestWithParam<KeyboardCase> {};

TEST_P(OneShotKeyboard, ExitsAndPostsExactlyThis) {
    const KeyboardCase& c = GetParam();
    SimSetup setup;
    // Settings go in before run_sim, because the command runs to its end inside that call.
    for (const auto& [name, value] : c.settings) setup.set(name, value);
    Outcome outcome = run_sim(setup, c.args, c.stdin_bytes);
    EXPECT_EQ(outcome.exit_status, c.status);
    // Holds for failing cases too: error messages belong on standard error and must not leak into
    // standard output.
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
    // Whole vectors are compared, so an extra, missing or reordered event fails the case, and so
    // does a pause of another length.
    EXPECT_EQ(setup.log(), c.log);
}

// A combination pressed and released by key, once.
KeyboardCase key_ok(const char* name, Settings settings, std::vector<std::string> args, Log events) {
    // Success means status 0 and a silent standard error. The keydown, keyup and repeated-key
    // cases use this helper as well; what sets them apart is the events they pass.
    return {name, std::move(settings), std::move(args), "", 0, "", std::move(events)};
}

// Adds the newline that ends the message, so cases give it without one. The log is still required:
// it shows how far the command got before it refused, and that it posted nothing.
KeyboardCase key_fails(const char* name, Settings settings, std::vector<std::string> args, const std::string& message,
                       Log log) {
    return {name, std::move(settings), std::move(args), "", 1, message + "\n", std::move(log)};
}

// Empty tokens between plus signs are skipped, so the filler changes the length and nothing else:
// 250 + 6 = 256 bytes, one more than is kept. What remains ends in ctrl+, so the case expects
// control alone and no layout scan.
const std::string ctrl_cut_before_a = std::string(250, '+') + "ctrl+a";   // 256 bytes: the a is cut off
// 253 + 3 = 256 bytes, so the cut falls inside the last token. F1 is itself a named key, which is
// why the case expects key 122 and no error.
const std::string f12_cut_to_f1 = std::string(253, '+') + "F12";          // 256 bytes: F12 becomes F1

// Modifiers add up across the tokens while a later key replaces an earlier one. In A+b the capital
// sets key 0 and shift, then b changes the key to 11 and leaves the flag, giving key 11 with
// 0x20000. With no key at all a modifier key is pressed instead: 55 for cmd+ctrl, and 59 even when
// the combination is empty. The layout scan is expected just where some token is neither a
// modifier nor a named key, so its presence or absence is part of what each case checks.
INSTANTIATE_TEST_SUITE_P(
    Combinations, OneShotKeyboard,
    testing::Values(
        key_ok("ctrl_c", {}, {"key", "ctrl+c"}, joined({gate, layout_scan, first_event, pressed(8, control)})),
        key_ok("capital_adds_shift", {}, {"key", "A"}, joined({gate, layout_scan, first_event, pressed(0, shift)})),
        key_ok("shift_a_same_as_capital", {}, {"key", "shift+a"},
               joined({gate, layout_scan, first_event, pressed(0, shift)})),
        key_ok("last_key_wins", {}, {"key", "a+b"}, joined({gate, layout_scan, first_event, pressed(11, 0)})),
        key_ok("shift_of_a_replaced_key_stays", {}, {"key", "A+b"},
               joined({gate, layout_scan, first_event, pressed(11, shift)})),
        key_ok("ctrl_plus_plus_is_control_alone", {}, {"key", "ctrl++"},
               joined({gate, first_event, modifier_pressed(59, control)})),
        key_ok("plus_on_the_equals_key", french, {"key", "plus"},
               joined({gate, layout_scan, first_event, pressed(44, shift)})),
        key_ok("plus_without_equals_key", letters_only, {"key", "plus"},
               joined({gate, layout_scan, first_event, pressed(24, shift)})),
        key_ok("plus_on_german_layout", german, {"key", "plus"},
               joined({gate, layout_scan, first_event, pressed(24, shift)})),
        key_ok("minus_on_the_hyphen_key", french, {"key", "minus"},
               joined({gate, layout_scan, first_event, pressed(24, 0)})),
        key_ok("minus_without_hyphen_key", letters_only, {"key", "minus"},
               joined({gate, layout_scan, first_event, pressed(27, 0)})),
        key_ok("lone_hyphen_is_a_key", {}, {"key", "-"}, joined({gate, layout_scan, first_event, pressed(27, 0)})),
        key_ok("letters_move_with_the_layout", french, {"key", "ctrl+a"},
               joined({gate, layout_scan, first_event, pressed(12, control)})),
        key_ok("named_key_needs_no_layout", {}, {"key", "shift+Tab"}, joined({gate, first_event, pressed(48, shift)})),
        key_ok("named_keys_case_included", {}, {"key", "F5"}, joined({gate, first_event, pressed(96, 0)})),
        key_ok("cmd_ctrl_presses_command", {}, {"key", "cmd+ctrl"},
               joined({gate, first_event, modifier_pressed(55, command | control)})),
        key_ok("modifier_list_inside_a_token", {}, {"key", "ctrl,alt+x"},
               joined({gate, layout_scan, first_event, pressed(7, control | 0x80000)})),
        key_ok("empty_combination_presses_control", {}, {"key", ""},
               joined({gate, first_event, modifier_pressed(59, 0)})),
        key_ok("only_plus_signs_press_control", {}, {"key", "+++"},
               joined({gate, first_event, modifier_pressed(59, 0)})),
        key_ok("cut_at_255_bytes_before_the_key", {}, {"key", ctrl_cut_before_a},
               joined({gate, first_event, modifier_pressed(59, control)})),
        key_ok("token_cut_in_the_middle", {}, {"key", f12_cut_to_f1}, joined({gate, first_event, pressed(122, 0)})),
        key_ok("lower_of_two_keys_typing_one_character", {}, {"key", "."},
               joined({gate, layout_scan, first_event, pressed(47, 0)}))),
    case_name<KeyboardCase>);

// keydown and keyup post a single event with no pause and ignore the count. A modifier released
// alone carries flags 0, but keyup ctrl+a keeps control. The 40 ms pause stands between repeats,
// not after the last: count 3 gives three presses and two pauses. The count is read as a leading
// number, so " +2x" is 2, while 0, -3 and x3 all mean one press. Keysyms outside the key table are
// looked up after the layout scan and logged by name; Next is in the table and is logged by its
// code, 121.
INSTANTIATE_TEST_SUITE_P(
    Modes, OneShotKeyboard,
    testing::Values(
        key_ok("keydown_shift", {}, {"keydown", "shift"}, joined({gate, first_event, {key_event(56, "down", shift)}})),
        key_ok("keysym_outside_the_table", {}, {"key", "Page_Down"},
               joined({gate, layout_scan, first_event, named_pressed("Page_Down", 0)})),
        key_ok("keysym_with_modifiers_repeated", {}, {"key", "ctrl+shift+KP_0", "2"},
               joined({gate, layout_scan, first_event, named_pressed("KP_0", control | shift), {"pause 40"},
                       named_pressed("KP_0", control | shift)})),
        key_ok("keysym_as_last_key_wins", {}, {"key", "a+XF86AudioMute"},
               joined({gate, layout_scan, first_event, named_pressed("XF86AudioMute", 0)})),
        key_ok("table_key_after_keysym_wins", {}, {"key", "comma+Return"}, joined({gate, layout_scan, first_event, pressed(36, 0)})),
        key_ok("table_name_stays_a_table_key", {}, {"key", "Next"}, joined({gate, first_event, pressed(121, 0)})),
        key_ok("keydown_keysym", {}, {"keydown", "cmd+Print"},
               joined({gate, layout_scan, first_event, {named_key_event("Print", "down", command)}})),
        key_ok("keyup_keysym", {}, {"keyup", "XF86AudioMute"},
               joined({gate, layout_scan, first_event, {named_key_event("XF86AudioMute", "up", 0)}})),
        key_ok("keyup_shift", {}, {"keyup", "shift"}, joined({gate, first_event, {key_event(56, "up", 0)}})),
        key_ok("keydown_ignores_count", {}, {"keydown", "a", "5"},
               joined({gate, layout_scan, first_event, {key_event(0, "down", 0)}})),
        key_ok("keyup_keeps_the_flags", {}, {"keyup", "ctrl+a"},
               joined({gate, layout_scan, first_event, {key_event(0, "up", control)}})),
        key_ok("count_3",
               {},
               {"key", "a", "3"},
               joined({gate, layout_scan, first_event, pressed(0, 0), {"pause 40"}, pressed(0, 0), {"pause 40"},
                       pressed(0, 0)})),
        key_ok("count_0", {}, {"key", "a", "0"}, joined({gate, layout_scan, first_event, pressed(0, 0)})),
        key_ok("count_negative", {}, {"key", "a", "-3"}, joined({gate, layout_scan, first_event, pressed(0, 0)})),
        key_ok("count_without_digits", {}, {"key", "a", "x3"}, joined({gate, layout_scan, first_event, pressed(0, 0)})),
        key_ok("count_with_blanks_and_sign", {}, {"key", "Return", " +2x"},
               joined({gate, first_event, pressed(36, 0), {"pause 40"}, pressed(36, 0)})),
        key_ok("modifier_only_ignores_count", {}, {"key", "shift", "5"},
               joined({gate, first_event, modifier_pressed(56, shift)}))),
    case_name<KeyboardCase>);

// The log tells two kinds of failure apart: a missing combination stops after the gate, an unknown
// token after the layout scan that looked for it. The message quotes the offending token, not the
// whole combination: a+return+b reports return. All tokens are resolved before anything is posted,
// so a good key ahead of a bad one, as in Page_Down+XF86audiomute, leaves no event and no source
// line. Case counts: return and page_down are unknown although Return and Page_Down work.
INSTANTIATE_TEST_SUITE_P(
    Failures, OneShotKeyboard,
    testing::Values(
        key_fails("key_without_combination", {}, {"key"}, "key : COMBINAISON", gate),
        key_fails("keydown_without_combination", {}, {"keydown"}, "key : COMBINAISON", gate),
        key_fails("keyup_without_combination", {}, {"keyup"}, "key : COMBINAISON", gate),
        key_fails("small_return", {}, {"key", "return"}, "Touche inconnue : return", joined({gate, layout_scan})),
        key_fails("capital_plus", {}, {"key", "Plus"}, "Touche inconnue : Plus", joined({gate, layout_scan})),
        key_fails("accented_letter", {}, {"key", "\xc3\xa9"}, "Touche inconnue : \xc3\xa9",
                  joined({gate, layout_scan})),
        key_fails("byte_above_127", {}, {"key", "ctrl+\x80"}, "Touche inconnue : \x80", joined({gate, layout_scan})),
        key_fails("shifted_character", {}, {"key", "!"}, "Touche inconnue : !", joined({gate, layout_scan})),
        key_fails("bad_token_after_a_good_key", {}, {"key", "a+return+b"}, "Touche inconnue : return",
                  joined({gate, layout_scan})),
        key_fails("keydown_posts_nothing_either", {}, {"keydown", "shift+shift_L"}, "Touche inconnue : shift_L",
                  joined({gate, layout_scan})),
        key_fails("one_character_is_only_a_layout_character", letters_only, {"key", "1"}, "Touche inconnue : 1",
                  joined({gate, layout_scan})),
        key_fails("keysym_names_case_counts", {}, {"key", "page_down"}, "Touche inconnue : page_down",
                  joined({gate, layout_scan})),
        key_fails("keysym_then_unknown_posts_nothing", {}, {"keydown", "Page_Down+XF86audiomute"},
                  "Touche inconnue : XF86audiomute", joined({gate, layout_scan})),
        key_fails("unknown_then_keysym", {}, {"keyup", "Pagedown+KP_0"}, "Touche inconnue : Pagedown",
                  joined({gate, layout_scan})),
        key_fails("no_layout_at_all", {{"LAYOUT", "none"}}, {"key", "a"}, "Touche inconnue : a",
                  joined({gate, layout_scan}))),
    case_name<KeyboardCase>);

// Always expects the source line, so it does not suit input that types nothing; that case is
// written out in full with the gate alone. No layout scan is expected, since type sends characters
// as text instead of looking up their keys.
KeyboardCase typed(const char* name, const std::string& text, Log events) {
    return {name, {}, {"type"}, text, 0, "", joined({gate, first_event, events})};
}

// One short of the 16 UTF-16 units a chunk can hold, so a following surrogate pair, which needs
// two, no longer fits.
const std::string letters15 = "abcdefghijklmno";
const std::string grinning = "\xf0\x9f\x98\x80";  // U+1F600, a surrogate pair in UTF-16
// The log writes each UTF-16 unit as its own escape, so this one character appears as two.
const std::string grinning_units = "\\uD83D\\uDE00";

// Chunks hold at most 16 UTF-16 units, so 40 letters split as 16, 16 and 8. A surrogate pair is
// not divided: after 15 letters it would need units 16 and 17, so the first chunk closes at 15 and
// the pair opens the next, where zz joins it. CR LF counts as one Return, LF CR as two. Tab and
// line ends close the current chunk because they are sent as real keys; other control characters
// stay in the text. Arguments after type are ignored, and the text comes from standard input.
INSTANTIATE_TEST_SUITE_P(
    Text, OneShotKeyboard,
    testing::Values(
        typed("cr_lf_between_letters", "a\r\nb", joined({chunk("a"), typed_key(36), chunk("b")})),
        typed("lf_then_cr_two_returns", "\n\r", joined({typed_key(36), typed_key(36)})),
        typed("cr_at_the_end", "a\r", joined({chunk("a"), typed_key(36)})),
        typed("tab_is_the_tab_key", "\t", typed_key(48)),
        typed("other_controls_are_text", "\x1b\b"s + '\0', chunk("\\u001B\\u0008\\u0000")),
        typed("forty_letters_16_16_8", std::string(40, 'x'),
              joined({chunk(std::string(16, 'x')), chunk(std::string(16, 'x')), chunk(std::string(8, 'x'))})),
        typed("pair_after_15_letters_moves_to_the_next_chunk", letters15 + grinning + "zz",
              joined({chunk(letters15), chunk(grinning_units + "zz")})),
        typed("pair_after_15_letters_at_the_end", letters15 + grinning,
              joined({chunk(letters15), chunk(grinning_units)})),
        typed("accents_and_quotes", "\xc3\xa9\"\\", chunk("\\u00E9\\u0022\\u005C")),
        KeyboardCase{"empty_input_types_nothing", {}, {"type"}, "", 0, "", gate},
        KeyboardCase{"arguments_after_the_word_ignored", {}, {"type", "xyz"}, "q", 0, "",
                     joined({gate, first_event, chunk("q")})}),
    case_name<KeyboardCase>);

// Strict UTF-8 never yields a lone surrogate: its three-byte encoding is no
// UTF-8 at all, so text holding one fails like any other bad byte.
INSTANTIATE_TEST_SUITE_P(
    InvalidText, OneShotKeyboard,
    testing::Values(
        KeyboardCase{"bad_byte", {}, {"type"}, "ab\xff", 1, "Texte UTF-8 invalide.\n", gate},
        KeyboardCase{"cut_sequence_at_the_end", {}, {"type"}, "ab\xc3", 1, "Texte UTF-8 invalide.\n", gate},
        KeyboardCase{"overlong_slash", {}, {"type"}, "\xc0\xaf", 1, "Texte UTF-8 invalide.\n", gate},
        KeyboardCase{"high_surrogate_before_tab", {}, {"type"}, "a\xed\xa0\xbd\t", 1, "Texte UTF-8 invalide.\n", gate},
        KeyboardCase{"high_surrogate_at_the_end", {}, {"type"}, "a\xed\xa0\xbd", 1, "Texte UTF-8 invalide.\n", gate},
        // The bad byte lies past the first 64 KiB, and past a doubling of the
        // buffer: only reading the whole input finds it.
        KeyboardCase{"bad_byte_after_65536_bytes", {}, {"type"}, std::string(65536, 'a') + "\xff", 1,
                     "Texte UTF-8 invalide.\n", gate},
        KeyboardCase{"bad_byte_after_200000_bytes", {}, {"type"}, std::string(200000, 'a') + "\xff", 1,
                     "Texte UTF-8 invalide.\n", gate}),
    case_name<KeyboardCase>);

// Plain concatenation, used both for raw UTF-8 input and for the escaped form expected in the log.
// A count of zero or less gives an empty string.
std::string repeated(const std::string& piece, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += piece;
    return all;
}

// 21846 three-byte characters are 65538 bytes: the last two characters lie
// past the first read's 65536 bytes and must arrive too.
TEST(TypeInput, MoreThan65536BytesAreTypedWhole) {
    // 21845 characters of 3 bytes fill 65535 bytes, so the final character has its first byte
    // inside the first 65536 and its other two beyond. It differs from the rest so that losing or
    // damaging it shows in the last chunk.
    const std::string text = repeated("\xe4\xb8\xad", 21845) + "\xe6\x96\x87";  // U+4E2D..., U+6587
    SimSetup setup;
    Outcome outcome = run_sim(setup, {"type"}, text);
    // Fatal checks here and on the size below: the iterator arithmetic that follows would run
    // outside the vector if the log were too short.
    ASSERT_EQ(outcome.exit_status, 0);
    Log log = setup.log();
    // 21846 units: 1365 chunks of 16 and one of 6, each down, up and a pause.
    ASSERT_EQ(log.size(), 2u + 3u * 1366u);
    // The gate and the source take entries 0 and 1, so the first chunk is entries 2 to 4. The
    // chunks between the first and the last are checked through the total size alone.
    Log first_chunk = chunk(repeated("\\u4E2D", 16));
    EXPECT_EQ(Log(log.begin() + 2, log.begin() + 5), first_chunk);
    // 1365 full chunks use 21840 units and leave 6: five of the repeated character and the
    // different final one.
    Log last_chunk = chunk(repeated("\\u4E2D", 5) + "\\u6587");
    EXPECT_EQ(Log(log.end() - 3, log.end()), last_chunk);
}

// One request in a serve session. Unlike in KeyboardCase, the text to type travels as a Base64
// argument, because standard input carries the requests.
struct ServeTypeCase {
    const char* name;
    // Begins with a number chosen by the sender, then the command word and its arguments.
    std::string request;
    // Starts with the request's number. A success without data still has a space after ok, and the
    // comparison is exact.
    std::string reply;
    Log events;  // after the gate and, when there are events, the source
};

class ServeType : public testing::TestWithParam<ServeTypeCase> {};

TEST_P(ServeType, DecodesTheArgumentAndRepliesOnce) {
    const ServeTypeCase& c = GetParam();
    SimSetup setup;
    ServeSession session(setup);
    EXPECT_EQ(session.request(c.request), c.reply);
    // The session ends with status 0 even in the not_utf8 case: a failed request is reported in
    // its reply and does not change the exit status.
    EXPECT_EQ(session.end(), 0);
    EXPECT_EQ(session.unread(), "");  // exactly one reply
    // Empty events stand for two outcomes, a refused text and a successful request with nothing to
    // type. Neither makes the event source, so the gate line must be the whole log.
    EXPECT_EQ(setup.log(), c.events.empty() ? gate : joined({gate, first_event, c.events}));
}

// Padding is optional: YWI= and YWI both type ab. Pads alone or no argument at all mean empty
// text, which succeeds and posts nothing. The decoded text follows the same rules as standard
// input in one-shot mode: line ends and tabs become keys, and bytes that are not UTF-8 are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Base64, ServeType,
    testing::Values(ServeTypeCase{"padded", "1 type YWI=", "1 ok ", chunk("ab")},
                    ServeTypeCase{"without_pad", "2 type YWI", "2 ok ", chunk("ab")},
                    ServeTypeCase{"pads_only", "3 type ====", "3 ok ", {}},
                    ServeTypeCase{"no_argument", "4 type", "4 ok ", {}},
                    ServeTypeCase{"line_breaks_and_tab", "5 type YQ0KCWI=", "5 ok ",
                                  joined({chunk("a"), typed_key(36), typed_key(48), chunk("b")})},
                    ServeTypeCase{"further_arguments_ignored", "6 type YWI= Yw==", "6 ok ", chunk("ab")},
                    ServeTypeCase{"not_utf8", "7 type /w==", "7 err Texte UTF-8 invalide.", {}}),
    case_name<ServeTypeCase>);

// Failed keyboard requests in a session: each gets its one error reply, posts
// nothing, and the session goes on.
TEST(ServeKeyboard, FailuresReplyAndLeaveTheSessionUsable) {
    SimSetup setup;
    ServeSession session(setup);
    // Builds the character map although the request fails, so the layout line comes before the
    // source line in the log checked below.
    EXPECT_EQ(session.request("1 key return"), "1 err Touche inconnue : return");
    EXPECT_EQ(session.request("2 keydown"), "2 err key : COMBINAISON");
    EXPECT_EQ(session.request("3 type gA=="), "3 err Texte UTF-8 invalide.");
    // The one request here that posts events; it must work after three failures in a row.
    EXPECT_EQ(session.request("4 key ctrl+c"), "4 ok ");
    EXPECT_EQ(session.end(), 0);
    // The character map was built at the first request and served the last.
    Log log = setup.log();
    // Calling front() on an empty vector is undefined, so an empty log has to stop the test here.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "trusted? yes");
    // Removes every matching line, not just the first. The gate's answer lasts 1000 ms, so a slow
    // run may log a second query at a point the test cannot predict.
    std::erase(log, "trusted? yes");  // the gate's cache may or may not ask again
    // One layout line for two requests that needed the map, and one source line placed after it:
    // the failed requests made neither an event nor a source.
    EXPECT_EQ(log, joined({layout_scan, first_event, pressed(8, control)}));
}

// The user switches layouts while a session lives: the layout file is
// replaced, as a desktop replaces its keymap.
class SwitchedLayout {
public:
    explicit SwitchedLayout(const std::string& first) { use(first); }
    void use(const std::string& name) {
        std::filesystem::path next = directory_.path() / "next.txt";
        std::filesystem::copy_file(layouts + "/" + name, next, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(next, path());
    }
    std::string path() const { return (directory_.path() / "layout.txt").string(); }

private:
    TemporaryDirectory directory_{"morvik-layout"};
};

// A serve session on fr that makes each request of before, then sees the
// layout switched to de, then makes each of after: every reply is "ok". Its
// log, without the permission checks.
Log session_switched_to_de(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    SwitchedLayout layout("fr.txt");
    SimSetup setup;
    setup.set("LAYOUT", layout.path());
    ServeSession session(setup);
    int id = 0;
    auto ask = [&](const std::string& request) {
        std::string number = std::to_string(++id);
        EXPECT_EQ(session.request(number + " " + request), number + " ok ") << request;
    };
    for (const std::string& request : before) ask(request);
    layout.use("de.txt");
    for (const std::string& request : after) ask(request);
    EXPECT_EQ(session.end(), 0);
    Log log = setup.log();
    std::erase(log, "trusted? yes");
    return log;
}

// A combination is looked up on the layout in force when it comes; the map is
// read again only when the layout changed.
TEST(ServeKeyboard, KeysFollowTheLayoutAsItIsNow) {
    EXPECT_EQ(session_switched_to_de({"key ctrl+a", "key ctrl+a"}, {"key ctrl+z", "key ctrl+y"}),
              joined({layout_scan, first_event, pressed(12, control), pressed(12, control), layout_scan,
                      pressed(16, control), pressed(6, control)}));
}

// keydown z, the layout switched, keyup z: the key that goes up is the one
// that went down (the W key on fr), not the one that types z now (the Y key
// on de), which would leave the first down; keyup Z goes the same way. A
// release of a key that no keydown of this process pressed is looked up.
TEST(ServeKeyboard, KeyupAfterALayoutSwitchReleasesTheKeyThatWentDown) {
    EXPECT_EQ(session_switched_to_de({"keydown z", "keydown ctrl+a"}, {"keyup Z", "keyup ctrl+a", "keyup z"}),
              joined({layout_scan, first_event, {key_event(13, "down", 0), key_event(12, "down", control)}, layout_scan,
                      {key_event(13, "up", shift), key_event(12, "up", control), key_event(16, "up", 0)}}));
}

// A layout switched between the repetitions of a key: the rest would be
// another key, so the command stops with the key released.
TEST(ServeKeyboard, LayoutSwitchedMidCommandFailsWithNothingHeld) {
    SwitchedLayout layout("fr.txt");
    SimSetup setup;
    setup.set("LAYOUT", layout.path());
    ServeSession session(setup);
    session.send("1 key ctrl+a 100\n");
    const std::string first_press = key_event(12, "down", control);
    for (int i = 0; i < 500 && std::ranges::count(setup.log(), first_press) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    layout.use("de.txt");
    EXPECT_EQ(session.read_line(), "1 err La disposition du clavier a changé pendant la commande");
    EXPECT_EQ(session.end(), 0);
    Log log = setup.log();
    ASSERT_FALSE(log.empty());
    EXPECT_LT(std::ranges::count(log, first_press), 100);
    EXPECT_EQ(std::ranges::count(log, first_press), std::ranges::count(log, key_event(12, "up", control)));
    EXPECT_EQ(std::ranges::count(log, key_event(16, "down", control)), 0);
}

// A combination held through MCP while the user switches layouts: the key
// released is the key that was pressed, not the one that the new layout puts
// there, so that nothing stays down.
TEST(McpKeyboard, HoldKeyReleasesTheKeyItPressedThoughTheLayoutChanged) {
    SwitchedLayout layout("de.txt");
    SimSetup setup;
    setup.set("LAYOUT", layout.path());
    ChildProcess mcp({MORVIK_SIM_PROGRAM, "mcp"}, setup.environment());
    mcp.write_line(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})");
    ASSERT_TRUE(mcp.read_line());
    mcp.write_line(R"({"jsonrpc":"2.0","id":2,"method":"tools/call",)"
                   R"("params":{"name":"hold_key","arguments":{"keys":"a","duration":1}}})");
    const std::string pressed_a = key_event(0, "down", 0);
    for (int i = 0; i < 500 && std::ranges::count(setup.log(), pressed_a) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    layout.use("fr.txt");
    std::optional<std::string> answer = mcp.read_line();
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->find(R"("isError":false)"), std::string::npos) << *answer;
    mcp.close_input();
    EXPECT_EQ(mcp.finish(), 0);
    Log log = setup.log();
    EXPECT_EQ(std::ranges::count(log, pressed_a), 1);
    EXPECT_EQ(std::ranges::count(log, key_event(0, "up", 0)), 1);
    EXPECT_EQ(std::ranges::count(log, key_event(12, "up", 0)), 0);
}

}  // namespace
