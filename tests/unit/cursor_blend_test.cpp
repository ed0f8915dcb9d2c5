// Drawing the XFixes cursor picture into a frame.
#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/x11_capture_frames.h"
#include "tests/case_name.h"

namespace {

constexpr int frame_w = 8, frame_h = 6;
// 36 bytes a row, of which 32 are pixels. Code that took a row to be width * 4 bytes would drift
// by one pixel on each row.
constexpr size_t stride = frame_w * 4 + 4;  // padded rows

// Everything starts as 0xEE and only the pixels are then overwritten, so the padding keeps a value
// by which a stray write can be noticed.
std::vector<uint8_t> grey_frame(uint8_t grey) {
    std::vector<uint8_t> frame(stride * frame_h, 0xEE);
    for (int y = 0; y < frame_h; ++y)
        for (int x = 0; x < frame_w; ++x)
            for (int c = 0; c < 4; ++c) frame[y * stride + x * 4 + c] = grey;
    return frame;
}

// Points at the blue byte, with green and red after it. The position is not checked, and the
// pointer is good only as long as the frame's storage.
const uint8_t* pixel(const std::vector<uint8_t>& frame, int x, int y) { return &frame[y * stride + x * 4]; }

// Alpha is the top byte of argb, and the colour bytes below it are already multiplied by it. The
// expected bytes are listed in the order they have in the frame.
struct BlendCase {
    std::string name;
    uint32_t argb;  // premultiplied
    uint8_t under;  // grey below
    uint8_t blue, green, red;
};

class CursorBlend : public testing::TestWithParam<BlendCase> {};

TEST_P(CursorBlend, CompositesPremultipliedColourOverTheFrame) {
    std::vector<uint8_t> frame = grey_frame(GetParam().under);
    uint32_t cursor = GetParam().argb;
    x11::blend_cursor(frame.data(), frame_w, frame_h, stride, {&cursor, 1, 1, 3, 2});
    const uint8_t* p = pixel(frame, 3, 2);
    EXPECT_EQ(p[0], GetParam().blue);
    EXPECT_EQ(p[1], GetParam().green);
    EXPECT_EQ(p[2], GetParam().red);
    EXPECT_EQ(pixel(frame, 2, 2)[0], GetParam().under) << "its neighbour is untouched";
}

// Each channel is the cursor's value plus under * (255 - alpha) / 255. HalfBlack gives 200 * 127 /
// 255 = 99.6, so 100 also requires rounding to nearest. ShadowOverWhite gives 255 * 191 / 255 =
// 191.
INSTANTIATE_TEST_SUITE_P(Pixels, CursorBlend,
                         testing::Values(BlendCase{"OpaqueBlack", 0xFF000000, 200, 0, 0, 0},
                                         BlendCase{"OpaqueWhite", 0xFFFFFFFF, 10, 255, 255, 255},
                                         BlendCase{"OpaqueColour", 0xFF102030, 90, 0x30, 0x20, 0x10},
                                         BlendCase{"Transparent", 0x00000000, 77, 77, 77, 77},
                                         // Half-covered black over 200 lets half through.
                                         BlendCase{"HalfBlack", 0x80000000, 200, 100, 100, 100},
                                         BlendCase{"HalfWhite", 0x80808080, 0, 128, 128, 128},
                                         BlendCase{"ShadowOverWhite", 0x40000000, 255, 191, 191, 191}),
                         case_name<BlendCase>);

struct ClipCase {
    std::string name;
    int left, top;
    int covered;  // frame pixels the 3 x 3 cursor lands on
};

class CursorClip : public testing::TestWithParam<ClipCase> {};

// The cursor is opaque black on grey 100, so a blue byte of 0 marks a pixel that was drawn, and
// counting those gives the covered area.
TEST_P(CursorClip, DrawsOnlyWhatFallsInsideTheFrame) {
    std::vector<uint8_t> frame = grey_frame(100);
    std::vector<uint32_t> cursor(9, 0xFF000000);
    x11::blend_cursor(frame.data(), frame_w, frame_h, stride, {cursor.data(), 3, 3, GetParam().left, GetParam().top});
    int black = 0;
    for (int y = 0; y < frame_h; ++y)
        for (int x = 0; x < frame_w; ++x) black += pixel(frame, x, y)[0] == 0;
    // A count alone would not notice a write beyond the right edge: with the cursor at left 6, its
    // third column would land exactly on the 4 padding bytes, which the loop below inspects.
    EXPECT_EQ(black, GetParam().covered);
    for (int y = 0; y < frame_h; ++y)
        for (size_t i = frame_w * 4; i < stride; ++i) EXPECT_EQ(frame[y * stride + i], 0xEE) << "row padding";
}

// The corner at 7, 5 leaves one pixel inside, and left 6 leaves two columns of three rows. At left
// -3 or top 6 the cursor only just misses the frame, which catches a bound that is off by one.
INSTANTIATE_TEST_SUITE_P(Places, CursorClip,
                         testing::Values(ClipCase{"Inside", 2, 2, 9}, ClipCase{"TopLeftCorner", -1, -1, 4},
                                         ClipCase{"BottomRightCorner", 7, 5, 1}, ClipCase{"RightEdge", 6, 0, 6},
                                         ClipCase{"FarLeft", -3, 0, 0}, ClipCase{"Below", 0, 6, 0},
                                         ClipCase{"FarAway", -1000, 5000, 0}),
                         case_name<ClipCase>);

// The size is deliberately not zero, so the null pointer alone must stop the drawing. Comparing
// whole frames covers the padding too.
TEST(CursorBlend, NoPictureChangesNothing) {
    std::vector<uint8_t> frame = grey_frame(42);
    std::vector<uint8_t> before = frame;
    x11::blend_cursor(frame.data(), frame_w, frame_h, stride, {nullptr, 3, 3, 0, 0});
    EXPECT_EQ(frame, before);
}

}  // namespace
