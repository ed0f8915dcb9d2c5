// When settle stops waiting.
#include <gtest/gtest.h>

#include "capture/frame_intake.h"
#include "tests/case_name.h"

namespace {

using namespace capture;

struct DecisionCase {
    std::string name;
    // Fractions count against the whole-number limits: a quiet of 499.9 does not meet a calm of
    // 500.
    double quiet, elapsed;
    int32_t calm, max;
    bool done;
};

class SettleDecision : public testing::TestWithParam<DecisionCase> {};

TEST_P(SettleDecision, EndsWhenCalmLongEnoughOrAtMax) {
    const DecisionCase& c = GetParam();
    // Either limit is enough by itself, and reaching it exactly counts: quiet 500 with calm 500
    // ends the wait although elapsed is only 100 of 5000.
    EXPECT_EQ(settle_done(c.quiet, c.elapsed, c.calm, c.max), c.done);
}

// A limit of zero or less is met at once, since 0 is already at or above it, whatever the other
// limit says.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettleDecision,
    testing::Values(DecisionCase{"StillChanging", 10, 100, 500, 5000, false},
                    DecisionCase{"CalmExactly", 500, 100, 500, 5000, true},
                    DecisionCase{"JustShortOfCalm", 499.9, 100, 500, 5000, false},
                    DecisionCase{"AtMax", 10, 5000, 500, 5000, true},
                    DecisionCase{"JustShortOfMax", 10, 4999.99, 500, 5000, false},
                    DecisionCase{"ZeroCalm", 0, 0, 0, 5000, true}, DecisionCase{"ZeroMax", 0, 0, 500, 0, true},
                    DecisionCase{"NegativeCalm", 0, 0, -1, 5000, true},
                    DecisionCase{"NegativeMax", 0, 0, 500, -1, true},
                    // No frame ever stamped: quiet is the whole uptime.
                    DecisionCase{"NeverStamped", 3.6e6, 0, 500, 5000, true}),
    case_name<DecisionCase>);

}  // namespace
