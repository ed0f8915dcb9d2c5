// Spare keys of four levels and bindings kept for the text ahead, as the
// recorder receives them: characters on the higher levels (reached with the
// level-three shift, which we hold) arrive as written whatever the user's
// modifiers; a text with more characters off the keymap than the spare keys
// hold arrives intact and in order, with as few keymap changes as its
// characters need; and a one-shot `type` leaves the keymap as it found it.
#include <ostream>
#include <string>
#include <vector>

#include "tests/x11/keyboard_harness.h"
#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {
namespace {

using namespace std::chrono_literals;

constexpr long level_three_mask = 0x80;  // Mod5, the level-three shift of the usual keymaps
constexpr long ours_or_the_users = 0x1 | 0x2 | level_three_mask;  // Shift, Lock and the level-three shift

// The presses that typed something.
std::vector<Recorded> typing_presses(const std::vector<Recorded>& events) {
    std::vector<Recorded> presses;
    for (const Recorded& press : only(events, "key-press"))
        if (press.fields.at("text") != "\"\"") presses.push_back(press);
    return presses;
}

// More characters off the keymap than two levels of every spare key hold.
const std::string many_off_keymap = code_point_run(0x3b1, 25) + code_point_run(0x430, 32) + code_point_run(0x4e00, 7);

struct ModifierCase {
    const char* name;
    const char* layout_option;                     // for setxkbmap, if any
    std::vector<std::vector<std::string>> before;  // commands run first
    std::vector<std::vector<std::string>> after;   // and after the typing
    bool higher_levels;                            // levels 3 and 4 are ours to reach
};

void PrintTo(const ModifierCase& c, std::ostream* out) { *out << c.name; }

class HigherLevels : public X11DesktopTest, public ::testing::WithParamInterface<ModifierCase> {
protected:
    RecorderSession recorder{server.display(), 0, 0, 640, 480};
};

TEST_P(HigherLevels, ArriveAsWrittenWithNoModifierOfOursLeft) {
    const ModifierCase& c = GetParam();
    const std::vector<std::string> environment = environment_with_display(server.display());
    if (c.layout_option != nullptr) {
        ASSERT_EQ(run({"setxkbmap", "-layout", "us", "-option", c.layout_option}, environment).exit_status, 0);
    }
    const std::string before = keymaps(server.display());
    for (const auto& command : c.before) ASSERT_EQ(tool(command).exit_status, 0) << command[0];
    Outcome typed = run({morvik_input, "type"}, environment, many_off_keymap);
    ASSERT_EQ(typed.exit_status, 0) << typed.err;
    EXPECT_EQ(keymaps(server.display()), before) << "a key left bound";
    for (const auto& command : c.after) ASSERT_EQ(tool(command).exit_status, 0) << command[0];

    std::vector<Recorded> presses = typing_presses(recorder.events_so_far(probe));
    EXPECT_EQ(typed_text(presses), many_off_keymap);
    size_t on_level_three = 0;
    for (const Recorded& press : presses) {
        long state = press.number("state");
        EXPECT_EQ(state & ~ours_or_the_users, 0) << "state " << state << " for " << press.fields.at("text");
        on_level_three += (state & level_three_mask) != 0;
    }
    if (c.higher_levels) {
        EXPECT_GT(on_level_three, 0u) << "all on two levels";
    }
    EXPECT_FALSE(probe.any_key_down());
}

INSTANTIATE_TEST_SUITE_P(
    Modifiers, HigherLevels,
    ::testing::Values(ModifierCase{"none", nullptr, {}, {}, true},
                      ModifierCase{"caps_lock", nullptr, {{"key", "Caps_Lock"}}, {{"key", "Caps_Lock"}}, true},
                      ModifierCase{"shift_held", nullptr, {{"keydown", "shift"}}, {{"keyup", "shift"}}, true},
                      // The user's own level-three shift (on the right Alt key): ours
                      // cannot go up and down under it, so two levels only.
                      ModifierCase{"level_three_held",
                                   "lv3:ralt_switch",
                                   {{"keydown", "ISO_Level3_Shift"}},
                                   {{"keyup", "ISO_Level3_Shift"}},
                                   false}),
    [](const ::testing::TestParamInfo<ModifierCase>& param) { return std::string(param.param.name); });

class KeptBindings : public X11DesktopTest {
protected:
    RecorderSession recorder{server.display(), 0, 0, 640, 480, std::nullopt, true};
};

// Sixty characters fit on the spare keys at once: once each has its place, it
// keeps it, and a thousand more characters of them need no keymap change.
TEST_F(KeptBindings, AnAlphabetThatFitsIsBoundOnceAndKept) {
    const std::string before = keymaps(server.display());
    const std::u32string alphabet = code_points(code_point_run(0x3b1, 25) + code_point_run(0x4e00, 35));
    const std::string first = utf8_of(alphabet) + text_from(alphabet, 200, 3);
    const std::string then = text_from(alphabet, 1000, 4);
    ChildProcess serve({morvik_input, "serve"}, environment_with_display(server.display()));
    serve.write_line("1 type " + base64_of(first));
    ASSERT_EQ(serve.read_line(30s), "1 ok ");
    // At once, well before the keymap is put back for quiet.
    probe.watch_keymap_changes();
    serve.write_line("2 type " + base64_of(then));
    ASSERT_EQ(serve.read_line(30s), "2 ok ");
    EXPECT_EQ(probe.keymap_changes(), 0);
    EXPECT_EQ(typed_text(recorder.events_so_far(probe)), first + then);
    EXPECT_EQ(serve.finish(), 0);
    EXPECT_EQ(keymaps(server.display()), before);
}

// Far more characters than the spare keys hold, each coming back later: keys
// are rebound all along, and every character still arrives in its place.
TEST_F(KeptBindings, ATextOfMoreCharactersThanTheKeysHoldArrivesInOrder) {
    const std::string before = keymaps(server.display());
    std::u32string alphabet = code_points(code_point_run(0x4e00, 150) + code_point_run(0x1f600, 50));
    std::string text = text_from(alphabet, 600, 5) + utf8_of(alphabet) + text_from(alphabet, 600, 6);
    ChildProcess serve({morvik_input, "serve"}, environment_with_display(server.display()));
    serve.write_line("1 type " + base64_of(text));
    ASSERT_EQ(serve.read_line(30s), "1 ok ");
    EXPECT_EQ(typed_text(recorder.events_so_far(probe)), text);
    EXPECT_EQ(serve.finish(), 0);
    EXPECT_EQ(keymaps(server.display()), before);
}

}  // namespace
}  // namespace x11_test
