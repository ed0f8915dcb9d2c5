#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "front/words.h"
#include "tests/case_name.h"

namespace {

using front::is_current_position;
using front::read_double;
using front::read_int;

constexpr int32_t int_max = std::numeric_limits<int32_t>::max();
constexpr int32_t int_min = std::numeric_limits<int32_t>::min();

struct IntCase {
    const char* name;
    const char* text;
    int32_t value;
};

class ReadInt : public testing::TestWithParam<IntCase> {};

TEST_P(ReadInt, ReadsLikeAtoiAndClampsToThirtyTwoBits) {
    const IntCase& c = GetParam();
    EXPECT_EQ(read_int(c.text), c.value) << "text: \"" << c.text << "\"";
}

// Text just above the range must clamp, not wrap round to a negative number. The 26-digit rows
// would overflow 64 bits as well, so reading into a wider integer and clamping afterwards is not
// enough. A point or an exponent ends the number: "1e3" is 1 here, but 1000 for read_double.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadInt,
    testing::Values(IntCase{"plain", "2", 2}, IntCase{"digits_then_letter", "2x", 2},
                    IntCase{"leading_blanks", " \t 42", 42}, IntCase{"negative", "-7", -7},
                    IntCase{"plus_sign", "+5", 5}, IntCase{"letters", "abc", 0}, IntCase{"empty", "", 0},
                    IntCase{"hyphen", "-", 0}, IntCase{"double_sign", "--1", 0},
                    IntCase{"fraction_stops_it", "3.9", 3}, IntCase{"exponent_stops_it", "1e3", 1},
                    IntCase{"hexadecimal_is_not_read", "0x10", 0}, IntCase{"second_number_ignored", "12 34", 12},
                    IntCase{"largest", "2147483647", int_max}, IntCase{"just_above_largest", "2147483648", int_max},
                    IntCase{"far_above", "99999999999999999999999999", int_max},
                    IntCase{"smallest", "-2147483648", int_min}, IntCase{"just_below_smallest", "-2147483649", int_min},
                    IntCase{"far_below", "-99999999999999999999999999", int_min}),
    case_name<IntCase>);

struct DoubleCase {
    const char* name;
    const char* text;
    double value;
};

class ReadDouble : public testing::TestWithParam<DoubleCase> {};

TEST_P(ReadDouble, ReadsTheLongestDecimalPrefix) {
    const DoubleCase& c = GetParam();
    // Compared exactly, without a tolerance: for "-3.7" the reader must arrive at the same nearest
    // double as the compiler does for the literal.
    EXPECT_EQ(read_double(c.text), c.value) << "text: \"" << c.text << "\"";
}

// An exponent counts only when digits follow it, so "1e" falls back to 1, while "25e-1" is 2.5. A
// comma is not a decimal point: "10,20" is 10.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadDouble,
    testing::Values(DoubleCase{"whole", "10", 10}, DoubleCase{"negative_fraction", "-3.7", -3.7},
                    DoubleCase{"number_then_letters", " 12.5abc", 12.5}, DoubleCase{"letters", "abc", 0},
                    DoubleCase{"empty", "", 0}, DoubleCase{"hyphen", "-", 0}, DoubleCase{"double_hyphen", "--", 0},
                    DoubleCase{"negative_whole", "-5", -5}, DoubleCase{"plus_sign", "+2.25", 2.25},
                    DoubleCase{"leading_point", ".5", 0.5}, DoubleCase{"trailing_point", "5.", 5},
                    DoubleCase{"exponent", "1e3", 1000}, DoubleCase{"negative_exponent", "25e-1", 2.5},
                    DoubleCase{"dangling_exponent", "1e", 1}, DoubleCase{"comma_stops_it", "10,20", 10},
                    DoubleCase{"lone_point", ".", 0}, DoubleCase{"blank_inside", "1 2", 1},
                    // Only decimal numbers are read: a hexadecimal prefix stops at its 0,
                    // and the words for infinity and not-a-number are no number at all.
                    DoubleCase{"hexadecimal", "0x10", 0}, DoubleCase{"infinity_word", "inf", 0},
                    DoubleCase{"long_infinity_word", "-Infinity", 0}, DoubleCase{"not_a_number_word", "nan", 0}),
    case_name<DoubleCase>);

// Unlike read_int, read_double does not clamp to the largest finite value, which is about 1.8e308;
// the sign is kept.
TEST(ReadDouble, ADecimalTooLargeForADoubleIsInfinite) {
    EXPECT_EQ(read_double("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(read_double("-1e400"), -std::numeric_limits<double>::infinity());
}

struct PositionCase {
    const char* name;
    const char* text;
    bool current;
};

class IsCurrentPosition : public testing::TestWithParam<PositionCase> {};

// Both "-" and "0" read as the number 0, so a caller has to ask this of the text itself, before
// the number is all that is left. Blanks are not trimmed, although the number readers skip leading
// ones.
TEST_P(IsCurrentPosition, OnlyALoneHyphen) {
    const PositionCase& c = GetParam();
    EXPECT_EQ(is_current_position(c.text), c.current) << "text: \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IsCurrentPosition,
    testing::Values(PositionCase{"hyphen", "-", true}, PositionCase{"empty", "", false},
                    PositionCase{"double_hyphen", "--", false}, PositionCase{"negative_number", "-5", false},
                    PositionCase{"blank_then_hyphen", " -", false}, PositionCase{"hyphen_then_blank", "- ", false},
                    PositionCase{"zero", "0", false}),
    case_name<PositionCase>);

}  // namespace
