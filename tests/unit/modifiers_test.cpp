#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "input/keys.h"
#include "tests/case_name.h"

namespace {

using input::flags_of;

// Written out here and not taken from the header, so a changed bit in the code under test makes
// the rows fail. Each is a single bit, so masks combine with |.
constexpr uint64_t shift = 0x20000;
constexpr uint64_t control = 0x40000;
constexpr uint64_t option = 0x80000;
constexpr uint64_t command = 0x100000;

struct ModifierCase {
    const char* name;
    std::string list;
    uint64_t mask;
};

// A list made of `count` separators followed by `word`: puts the word at a
// known distance from the 127-byte limit.
std::string after_separators(size_t count, const char* word) { return std::string(count, ',') + word; }

class FlagsOf : public testing::TestWithParam<ModifierCase> {};

TEST_P(FlagsOf, GivesTheMaskOfTheRecognisedWords) {
    const ModifierCase& c = GetParam();
    EXPECT_EQ(flags_of(c.list.c_str()), c.mask) << "list: \"" << c.list << "\"";
}

// Only the first 127 bytes of a list count. After 122 commas "shift" ends at byte 127 and is
// recognised; after 123 it is cut to "shif", which is no name. In the last row "cmd" and 124
// commas fill the 127 bytes, so "shift" is left out whole. Blanks belong to the word, so "cmd,
// shift" gives command alone.
INSTANTIATE_TEST_SUITE_P(
    Lists, FlagsOf,
    testing::Values(
        ModifierCase{"hyphen", "-", 0},
        ModifierCase{"empty", "", 0},
        ModifierCase{"separators_only", "+,+", 0},
        ModifierCase{"double_hyphen_is_an_unknown_word", "--", 0},
        ModifierCase{"hyphen_with_a_word", "-,shift", shift},
        ModifierCase{"mixed_case", "CMD+Shift", shift | command},
        ModifierCase{"comma_and_capitals", "Shift,Cmd", shift | command},
        ModifierCase{"separators_at_both_ends_and_doubled", "+cmd++shift+", shift | command},
        ModifierCase{"two_names_of_one_key", "ctrl+control", control},
        ModifierCase{"option_and_meta", "alt,option,meta", option | command},
        ModifierCase{"unknown_word_dropped", "cmd+hyper", command},
        ModifierCase{"blank_after_comma", "cmd, shift", command},
        ModifierCase{"blank_before_comma", "cmd ,shift", shift},
        ModifierCase{"tab_is_part_of_the_word", "\tcmd", 0},
        ModifierCase{"every_name", "ctrl+control+alt+option+shift+super+cmd+command+meta",
                     shift | control | option | command},
        ModifierCase{"upper_case_long_names", "CONTROL,OPTION,SUPER,COMMAND", control | option | command},
        ModifierCase{"repeated_word", "shift+shift+SHIFT", shift},
        ModifierCase{"prefix_of_a_name", "shif", 0},
        ModifierCase{"name_with_a_tail", "shifted", 0},
        ModifierCase{"two_names_run_together", "cmdshift", 0},
        ModifierCase{"word_ending_at_byte_127", after_separators(122, "shift"), shift},
        ModifierCase{"word_cut_to_shif", after_separators(123, "shift"), 0},
        ModifierCase{"word_cut_to_shi", after_separators(124, "shift"), 0},
        ModifierCase{"word_after_the_limit", after_separators(127, "cmd"), 0},
        ModifierCase{"words_before_the_limit_still_count", "cmd" + after_separators(124, "shift"), command}),
    case_name<ModifierCase>);

// Passing null is allowed and means the same as an empty list.
TEST(FlagsOf, NoListGivesNoModifiers) { EXPECT_EQ(flags_of(nullptr), 0u); }

// Key combinations call flags_of on each word while they split the
// combination themselves; flags_of must leave that splitting alone.
TEST(FlagsOf, LeavesTheCallersSplittingAlone) {
    // An array and not a pointer to a literal, because strtok writes zeros into the text.
    char combination[] = "ctrl+alt+a";
    char* word = std::strtok(combination, "+");
    ASSERT_STREQ(word, "ctrl");
    // strtok keeps its place in hidden state shared by its callers. If flags_of used it too, the
    // calls below would go on in "cmd+shift" and not give "alt" and "a". The list has two words so
    // that it really needs splitting.
    EXPECT_EQ(flags_of("cmd+shift"), shift | command);
    EXPECT_STREQ(std::strtok(nullptr, "+"), "alt");
    EXPECT_STREQ(std::strtok(nullptr, "+"), "a");
}

}  // namespace
