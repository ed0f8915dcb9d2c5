// Key tokens looked up on given layouts of the simulated desktop, and the
// combinations they make with the desktop's own key names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "input/keys.h"

namespace {

using namespace input;

struct LookupCase {
    const char* token;
    int32_t code;
    bool needs_shift;
};

// The character map is built once per process; a test starts it afresh on
// the layout it names.
void use_layout(const std::string& layout) {
    setenv("MORVIK_SIM_LAYOUT", layout.c_str(), 1);
    char_keycodes_ready = false;
}

void expect_lookups(const std::vector<LookupCase>& cases) {
    for (const LookupCase& c : cases) {
        KeyLookup key = keycode_for_name(c.token);
        EXPECT_EQ(key.code, c.code) << c.token;
        if (key.code >= 0) {
            EXPECT_EQ(key.needs_shift, c.needs_shift) << c.token;
        }
    }
}

const std::string layouts = MORVIK_LAYOUTS_DIR;

TEST(KeycodeForName, NamedKeysAndUsLayout) {
    use_layout("");
    expect_lookups({
        {"Return", 36, false}, {"KP_Enter", 76, false}, {"F5", 96, false},   {"F20", 90, false},
        {"Prior", 116, false}, {"space", 49, false},    {"return", -1, false}, {"Plus", -1, false},
        {"a", 0, false},       {"A", 0, true},          {"c", 8, false},     {"z", 6, false},
        {"plus", 24, true},    {"minus", 27, false},    {"-", 27, false},    {"=", 24, false},
        {".", 47, false},      {"/", 44, false},        {"+", 69, false},    {"*", 67, false},
        {"!", -1, false},      {"\xC3\xA9", -1, false}, {"\x80", -1, false}, {"ab", -1, false},
    });
}

TEST(KeycodeForName, FrenchLayoutMovesLettersAndSigns) {
    use_layout(layouts + "/fr.txt");
    expect_lookups({
        {"a", 12, false}, {"q", 0, false},     {"Q", 0, true},    {"z", 13, false},  {"m", 41, false},
        {"plus", 44, true}, {"minus", 24, false}, {"!", 28, false}, {"1", -1, false}, {"Return", 36, false},
    });
}

TEST(KeycodeForName, GermanLayoutHasNoEqualsSign) {
    use_layout(layouts + "/de.txt");
    expect_lookups({
        {"y", 6, false}, {"z", 16, false}, {"Z", 16, true}, {"plus", 24, true}, {"minus", 44, false},
        {"+", 30, false}, {"#", 42, false},
    });
}

TEST(KeycodeForName, FallbacksWithoutSignsAndWithoutAnyLayout) {
    use_layout(layouts + "/bare.txt");
    expect_lookups({{"plus", 24, true}, {"minus", 27, false}, {"b", 11, false}, {"-", -1, false}});
    use_layout("none");
    expect_lookups({{"a", -1, false}, {"plus", 24, true}, {"minus", 27, false}, {"Tab", 48, false}});
}

TEST(KeycodeForName, MapFollowsTheLayoutThatTheDesktopSwitchedTo) {
    use_layout("");
    EXPECT_EQ(keycode_for_name("a").code, 0);
    setenv("MORVIK_SIM_LAYOUT", (layouts + "/fr.txt").c_str(), 1);
    EXPECT_EQ(keycode_for_name("a").code, 12);
}

struct CombinationCase {
    const char* text;
    int32_t code;          // when the key is of the table or the layout
    const char* key_name;  // else the desktop's own name of it
    uint64_t mask;
};

// The table and the layout come first; a keysym name (case counting, two
// bytes or more) only for what they do not name.
TEST(ParseCombination, KeysymNamesOnlyWhereTheTableAndTheLayoutHaveNone) {
    use_layout(layouts + "/bare.txt");
    const std::vector<CombinationCase> cases = {
        {"Page_Down", 0, "Page_Down", 0},
        {"ctrl+KP_0", 0, "KP_0", 0x40000},
        {"comma", 0, "comma", 0},
        {"XF86AudioMute", 0, "XF86AudioMute", 0},
        {"Next", 121, "", 0},
        {"Return+Print", 0, "Print", 0},
        {"Print+Return", 36, "", 0},
        {"B", 11, "", 0x20000},
        {"plus", 24, "", 0x20000},
    };
    for (const CombinationCase& c : cases) {
        std::string error;
        std::optional<Combination> parsed = parse_combination(c.text, error);
        ASSERT_TRUE(parsed) << c.text << ": " << error;
        const Combination& combination = *parsed;
        EXPECT_TRUE(combination.has_key) << c.text;
        EXPECT_EQ(combination.key_name, c.key_name) << c.text;
        if (combination.key_name.empty()) {
            EXPECT_EQ(combination.code, c.code) << c.text;
        }
        EXPECT_EQ(combination.mask, c.mask) << c.text;
    }
}

TEST(ParseCombination, NoKeysymNameIsAnUnknownKey) {
    use_layout(layouts + "/bare.txt");
    // "1" is a keysym name, but one character is only ever a character of the
    // layout, and this one has no digits.
    for (const char* text : {"page_down", "Page_down+a", "a+xf86audiomute", "1", "Shift_l"}) {
        std::string error;
        EXPECT_FALSE(parse_combination(text, error)) << text;
    }
}

}  // namespace
