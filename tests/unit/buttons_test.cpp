#include <string>

#include <gtest/gtest.h>

#include "front/words.h"
#include "tests/case_name.h"

namespace {

using platform::MouseEventType;

struct ButtonCase {
    const char* name;
    const char* word;
    int32_t number;
    MouseEventType down;
    MouseEventType up;
};

class ButtonForName : public testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonForName, MapsTheWordToAButtonAndItsEventTypes) {
    const ButtonCase& c = GetParam();
    input::ButtonEvents button = input::events_of(front::read_button(c.word));
    EXPECT_EQ(button.number, c.number);
    EXPECT_EQ(static_cast<int32_t>(button.down), static_cast<int32_t>(c.down));
    EXPECT_EQ(static_cast<int32_t>(button.up), static_cast<int32_t>(c.up));
}

// Middle, back and unknown words share these two types, so only the number tells them apart.
constexpr MouseEventType other_down = MouseEventType::other_down;
constexpr MouseEventType other_up = MouseEventType::other_up;

// Words match exactly: another case, a trailing blank or a mere prefix makes a word unknown.
// Unknown words are not refused but give button 4, as the empty word does.
INSTANTIATE_TEST_SUITE_P(
    Words, ButtonForName,
    testing::Values(ButtonCase{"left", "left", 0, MouseEventType::left_down, MouseEventType::left_up},
                    ButtonCase{"right", "right", 1, MouseEventType::right_down, MouseEventType::right_up},
                    ButtonCase{"middle", "middle", 2, other_down, other_up},
                    ButtonCase{"back", "back", 3, other_down, other_up},
                    ButtonCase{"capitalised_right", "Right", 4, other_down, other_up},
                    ButtonCase{"upper_case_left", "LEFT", 4, other_down, other_up},
                    ButtonCase{"capitalised_middle", "Middle", 4, other_down, other_up},
                    ButtonCase{"trailing_blank", "left ", 4, other_down, other_up},
                    ButtonCase{"prefix", "lef", 4, other_down, other_up},
                    ButtonCase{"unknown", "forward", 4, other_down, other_up},
                    ButtonCase{"empty", "", 4, other_down, other_up}),
    case_name<ButtonCase>);

}  // namespace
