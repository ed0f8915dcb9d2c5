// The box of the pixels that differ between two frames: blue, green and red
// count, the fourth byte and the row padding do not, and only within the box asked.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/change.h"
#include "tests/case_name.h"

namespace {

constexpr int32_t width = 40, height = 30;
constexpr size_t stride = width * 4 + 12;  // rows padded

platform::Frame grey_frame() {
    platform::Frame frame{width, height, stride, std::make_unique<uint8_t[]>(stride * height)};
    for (size_t i = 0; i < stride * height; ++i) frame.storage[i] = 100;
    return frame;
}

// A byte of the pixel at x, y (0 blue, 1 green, 2 red, 3 the ignored one),
// or of the padding after row y when x is width.
struct Touch {
    int32_t x, y, byte;
};

struct BoxCase {
    std::string name;
    std::vector<Touch> touched;
    platform::FrameBox within;
    std::optional<platform::FrameBox> expected;
};

class ChangedBox : public testing::TestWithParam<BoxCase> {};

TEST_P(ChangedBox, HoldsEveryPixelThatDiffers) {
    platform::Frame before = grey_frame(), after = grey_frame();
    for (const Touch& touch : GetParam().touched)
        after.storage[static_cast<size_t>(touch.y) * stride + static_cast<size_t>(touch.x) * 4 + touch.byte] = 7;
    std::optional<platform::FrameBox> box = capture::changed_box(before, after, GetParam().within);
    ASSERT_EQ(box.has_value(), GetParam().expected.has_value());
    if (!box) return;
    EXPECT_EQ(std::vector<int32_t>({box->x, box->y, box->width, box->height}),
              std::vector<int32_t>({GetParam().expected->x, GetParam().expected->y, GetParam().expected->width,
                                    GetParam().expected->height}));
}

constexpr platform::FrameBox whole{0, 0, width, height};

INSTANTIATE_TEST_SUITE_P(
    Frames, ChangedBox,
    testing::Values(BoxCase{"Same", {}, whole, std::nullopt},
                    BoxCase{"OneRedByte", {{5, 7, 2}}, whole, platform::FrameBox{5, 7, 1, 1}},
                    BoxCase{"OnlyTheIgnoredByte", {{5, 7, 3}, {0, 0, 3}}, whole, std::nullopt},
                    BoxCase{"OnlyThePadding", {{width, 3, 0}, {width, 29, 11}}, whole, std::nullopt},
                    BoxCase{"FarCorners", {{0, 29, 0}, {39, 0, 1}}, whole, platform::FrameBox{0, 0, 40, 30}},
                    BoxCase{"SpreadOverRows", {{20, 4, 1}, {3, 9, 0}, {30, 12, 2}}, whole,
                            platform::FrameBox{3, 4, 28, 9}},
                    BoxCase{"OutsideTheRegion", {{5, 7, 2}}, platform::FrameBox{6, 0, 10, 30}, std::nullopt},
                    BoxCase{"CutByTheRegion", {{2, 2, 0}, {20, 20, 0}}, platform::FrameBox{10, 10, 30, 20},
                            platform::FrameBox{20, 20, 1, 1}},
                    BoxCase{"OnTheRegionsEdges", {{10, 10, 1}, {39, 29, 1}}, platform::FrameBox{10, 10, 30, 20},
                            platform::FrameBox{10, 10, 30, 20}}),
    case_name<BoxCase>);

}  // namespace
