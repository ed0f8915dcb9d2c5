/*
 * Checks how a screen is scaled down to the screenshot an agent sees, and how pixels are mapped
 * between the two. One table of sizes drives fit_within(); a table of axis lengths drives
 * properties of agent_to_screen() and screen_to_agent(), tested over whole axes. Plain tests at
 * the end pin single rounded values and the one-pixel axis.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "front/mcp/agent_space.h"
#include "tests/case_name.h"

namespace {

using namespace mcp;

struct FitCase {
    const char* name;
    PixelSize screen;
    ImageLimits limits;
    PixelSize image;
};

class FitWithin : public testing::TestWithParam<FitCase> {};

TEST_P(FitWithin, KeepsTheAspectWithinTheLimits) {
    const FitCase& c = GetParam();
    PixelSize image = fit_within(c.screen, c.limits);
    EXPECT_EQ(image.width, c.image.width);
    EXPECT_EQ(image.height, c.image.height);
    EXPECT_LE(image.width, c.limits.max_width);
    EXPECT_LE(image.height, c.limits.max_height);
    // The width is widened first, so the product is computed in 64 bits and cannot overflow.
    EXPECT_LE(int64_t{image.width} * image.height, c.limits.max_pixels);
}

const ImageLimits by_default{};

// The expected sizes in the by_default rows depend on the default values of ImageLimits. In
// "both_limits_bite" the height is the tighter limit: 480 / 1024 = 0.46875, and 1280 times that is
// 600. In "pixel_count_bites" the scale is the square root of 1150000 / 8294400, about 0.3723,
// which gives 1430 x 804.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FitWithin,
    testing::Values(FitCase{"full_hd", {1920, 1080}, by_default, {1280, 720}},
                    FitCase{"sixteen_by_ten", {2560, 1600}, by_default, {1280, 800}},
                    FitCase{"exactly_the_limit", {1280, 800}, by_default, {1280, 800}},
                    FitCase{"smaller_is_never_enlarged", {800, 600}, by_default, {800, 600}},
                    FitCase{"height_rounded_to_nearest", {1366, 768}, by_default, {1280, 720}},
                    FitCase{"portrait_limited_by_height", {1080, 1920}, by_default, {450, 800}},
                    FitCase{"both_limits_bite", {1280, 1024}, {640, 480, 1150000}, {600, 480}},
                    FitCase{"pixel_count_bites", {3840, 2160}, {4000, 4000, 1150000}, {1430, 804}},
                    FitCase{"one_pixel", {1, 1}, by_default, {1, 1}}),
    case_name<FitCase>);

struct Axis {
    int32_t agent;
    int32_t screen;
};

class AgentAxis : public testing::TestWithParam<Axis> {};

// An agent pixel shows the strip [a S / A, (a + 1) S / A) of the screen; the
// screen pixel it maps to has its centre in that strip.
TEST_P(AgentAxis, EveryAgentPixelLandsInsideItsOwnStripOfScreen) {
    auto [agent, screen] = GetParam();
    for (int32_t a = 0; a < agent; ++a) {
        int64_t s = agent_to_screen(a, agent, screen);
        // The centre s + 1/2 is compared with the strip's ends, all multiplied by 2 A to stay in
        // whole numbers. For a = 1 on 1280 and 1920, s is 2: 3840 <= 6400 < 7680.
        ASSERT_LE(2 * int64_t{a} * screen, (2 * s + 1) * agent) << a;
        ASSERT_LT((2 * s + 1) * agent, 2 * (int64_t{a} + 1) * screen) << a;
    }
}

TEST_P(AgentAxis, TheEdgesMapToTheEdges) {
    auto [agent, screen] = GetParam();
    EXPECT_EQ(agent_to_screen(0, agent, screen), 0);
    EXPECT_EQ(agent_to_screen(agent - 1, agent, screen), screen - 1);
    EXPECT_EQ(screen_to_agent(0, screen, agent), 0);
    EXPECT_EQ(screen_to_agent(screen - 1, screen, agent), agent - 1);
}

TEST_P(AgentAxis, ScreenPixelsGoBackToTheAgentPixelTheyCameFrom) {
    auto [agent, screen] = GetParam();
    for (int32_t a = 0; a < agent; ++a)
        ASSERT_EQ(screen_to_agent(agent_to_screen(a, agent, screen), screen, agent), a) << a;
}

TEST_P(AgentAxis, EveryScreenPixelHasAnAgentPixelInOrder) {
    auto [agent, screen] = GetParam();
    // Starting from 0 also rules out a negative first result.
    int32_t before = 0;
    for (int32_t s = 0; s < screen; ++s) {
        int32_t a = screen_to_agent(s, screen, agent);
        ASSERT_GE(a, before) << s;
        ASSERT_LT(a, agent) << s;
        before = a;
    }
}

// The result must not be clamped to an edge, or a position off the screen would look like one on
// it.
TEST_P(AgentAxis, PixelsOffTheScreenStayOffTheScreenshot) {
    auto [agent, screen] = GetParam();
    EXPECT_LT(screen_to_agent(-screen, screen, agent), 0);
    EXPECT_GE(screen_to_agent(2 * screen, screen, agent), agent);
}

// No agent length exceeds its screen length, or agent pixels would have to share screen pixels and
// could not all come back. None is 1 either: pixel 0 would then have to map to both edges.
INSTANTIATE_TEST_SUITE_P(Axes, AgentAxis,
                         testing::Values(Axis{1280, 1920}, Axis{720, 1080}, Axis{1280, 1280}, Axis{600, 1280},
                                         Axis{480, 1024}, Axis{719, 768}, Axis{1430, 3840}, Axis{2, 7},
                                         Axis{1279, 1280}));

TEST(AgentAxisValues, ScaledByOneAndAHalf) {
    // 1919 / 1279 = 1.50039...
    EXPECT_EQ(agent_to_screen(1, 1280, 1920), 2);    // 1.50039 rounds up
    EXPECT_EQ(agent_to_screen(2, 1280, 1920), 3);    // 3.0008
    // The factor is (screen - 1) / (agent - 1), not screen / agent: 639 * 1919 / 1279 = 958.75,
    // rounded to nearest.
    EXPECT_EQ(agent_to_screen(639, 1280, 1920), 959);  // 958.75
    EXPECT_EQ(agent_to_screen(640, 1280, 1920), 960);  // 960.25
    EXPECT_EQ(screen_to_agent(1, 1920, 1280), 1);    // 0.6665
    EXPECT_EQ(screen_to_agent(3, 1920, 1280), 2);    // 1.9995
    EXPECT_EQ(screen_to_agent(-2, 1920, 1280), -1);  // -1.333
    // Cutting toward zero would give 0 here, a pixel inside the screenshot.
    EXPECT_EQ(screen_to_agent(-1, 1920, 1280), -1);  // -0.6665
}

// With an agent length of 1 the divisor agent - 1 is 0, so this case cannot go through the usual
// ratio.
TEST(AgentAxisValues, ADegenerateAxisIsItsFirstPixel) {
    EXPECT_EQ(agent_to_screen(0, 1, 7), 0);
    EXPECT_EQ(screen_to_agent(6, 7, 1), 0);
}

}  // namespace
