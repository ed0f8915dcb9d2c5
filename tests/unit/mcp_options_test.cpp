#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "front/mcp/agent_space.h"
#include "tests/case_name.h"

namespace {

using namespace mcp;

struct OptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    // Null stands for a variable that isn't set. An empty string is a value, and a bad one, as the
    // row bad_pixels_environment shows.
    const char* max_image;   // MORVIK_MCP_MAX_IMAGE, or null
    const char* max_pixels;  // MORVIK_MCP_MAX_PIXELS, or null
    bool accepted;
    // Compared only when the row is accepted; refused rows leave it empty and give the error
    // instead.
    ImageLimits limits;
    std::string error;
};

class ReadImageLimits : public testing::TestWithParam<OptionsCase> {};

TEST_P(ReadImageLimits, FlagsOverTheEnvironment) {
    const OptionsCase& c = GetParam();
    // A copy the test owns, since the parameter is const and the call takes char pointers. It must
    // outlive the arguments vector.
    std::vector<std::string> words = c.arguments;
    std::vector<char*> arguments;
    // The loop takes a reference: a pointer into a copied word would dangle once its turn is over.
    for (std::string& word : words) arguments.push_back(word.data());
    std::string error;
    std::optional<ImageLimits> limits =
        read_image_limits(static_cast<int>(arguments.size()), arguments.data(), c.max_image, c.max_pixels, error);
    // Must stop the test on a mismatch, because the lines below read through limits.
    ASSERT_EQ(limits.has_value(), c.accepted) << error;
    if (!c.accepted) {
        EXPECT_EQ(error, c.error);
        return;
    }
    EXPECT_EQ(limits->max_width, c.limits.max_width);
    EXPECT_EQ(limits->max_height, c.limits.max_height);
    EXPECT_EQ(limits->max_pixels, c.limits.max_pixels);
}

// A bad flag gives this text as it stands; a bad environment value gives it after the variable's
// name and " : ".
const std::string size_usage = "mcp : --max-image LARGEURxHAUTEUR (de 16 à 8192)";
const std::string pixels_usage = "mcp : --max-pixels NOMBRE (256 ou plus)";

// Each limit is settled on its own: one that is given nowhere keeps its default, 1280 x 800 or
// 1150000, when the other is set. The bounds themselves are accepted, 16 and 8192 for a side and
// 256 for the pixels, and the rows 15, 8193 and 255 lie one step outside.
INSTANTIATE_TEST_SUITE_P(
    Options, ReadImageLimits,
    testing::Values(
        OptionsCase{"none", {}, nullptr, nullptr, true, {1280, 800, 1150000}, ""},
        OptionsCase{"size_flag", {"--max-image", "1024x768"}, nullptr, nullptr, true, {1024, 768, 1150000}, ""},
        OptionsCase{"size_flag_with_equals", {"--max-image=640x480"}, nullptr, nullptr, true, {640, 480, 1150000}, ""},
        OptionsCase{"pixels_flag", {"--max-pixels", "500000"}, nullptr, nullptr, true, {1280, 800, 500000}, ""},
        OptionsCase{"environment", {}, "800x600", "400000", true, {800, 600, 400000}, ""},
        OptionsCase{"flag_wins", {"--max-image", "320x200"}, "800x600", nullptr, true, {320, 200, 1150000}, ""},
        OptionsCase{"smallest_and_largest", {"--max-image=16x8192", "--max-pixels=256"}, nullptr, nullptr, true,
                    {16, 8192, 256}, ""},
        OptionsCase{"too_small", {"--max-image", "15x800"}, nullptr, nullptr, false, {}, size_usage},
        OptionsCase{"too_large", {"--max-image", "1280x8193"}, nullptr, nullptr, false, {}, size_usage},
        OptionsCase{"no_cross", {"--max-image", "1280"}, nullptr, nullptr, false, {}, size_usage},
        OptionsCase{"signed", {"--max-image", "+1280x800"}, nullptr, nullptr, false, {}, size_usage},
        OptionsCase{"trailing_text", {"--max-image", "1280x800px"}, nullptr, nullptr, false, {}, size_usage},
        OptionsCase{"missing_value", {"--max-image"}, nullptr, nullptr, false, {}, size_usage},
        OptionsCase{"too_few_pixels", {"--max-pixels", "255"}, nullptr, nullptr, false, {}, pixels_usage},
        OptionsCase{"endless_pixels", {"--max-pixels", "99999999999999"}, nullptr, nullptr, false, {}, pixels_usage},
        OptionsCase{"bad_environment", {}, "big", nullptr, false, {}, "MORVIK_MCP_MAX_IMAGE : " + size_usage},
        OptionsCase{"bad_pixels_environment", {}, nullptr, "", false, {}, "MORVIK_MCP_MAX_PIXELS : " + pixels_usage},
        OptionsCase{"unknown_flag", {"--verbose"}, nullptr, nullptr, false, {}, "mcp : option inconnue : --verbose"},
        OptionsCase{"prefix_is_not_the_flag", {"--max-images=1x1"}, nullptr, nullptr, false, {},
                    "mcp : option inconnue : --max-images=1x1"}),
    case_name<OptionsCase>);

}  // namespace
