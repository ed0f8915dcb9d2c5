// The compositor's pictures as our frames: channel orders, rows written bottom
// first, row padding, and the size rule, on pictures made here.
#include <gtest/gtest.h>

#include <wayland-client-protocol.h>

#include <vector>

#include "platform/wayland/wayland_frame_conversion.h"

namespace {

struct Rgb {
    uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};

// Quarters of four colours, the top left one red, in the byte order of format,
// rows padded to stride; bottom_first writes the bottom row first.
std::vector<uint8_t> quarters(uint32_t format, int32_t width, int32_t height, int32_t stride, bool bottom_first) {
    const Rgb colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // The wl_shm formats are named from the high bits of a little-endian 32-bit word down, so
    // XRGB8888 and ARGB8888 lie in memory as blue, green, red, and the two BGR formats as red,
    // green, blue.
    bool blue_first = format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888;
    // The fill stays in the padding after each row. It matches none of the four colours, so a
    // conversion that took rows to be width * 4 bytes long would show up as wrong pixels.
    std::vector<uint8_t> bytes(static_cast<size_t>(stride) * static_cast<size_t>(height), 0x5a);
    for (int32_t y = 0; y < height; ++y) {
        // Only the place in memory is turned over, while the colour still follows y: of 48 rows,
        // picture row 0 goes to memory row 47 and stays red and green.
        int32_t row = bottom_first ? height - 1 - y : y;
        for (int32_t x = 0; x < width; ++x) {
            // The lower half adds 2 and the right half adds 1: in a 64 x 48 picture, the pixel at
            // 40, 30 takes colour 3, white.
            Rgb c = colours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
            uint8_t* p = bytes.data() + static_cast<size_t>(row) * stride + static_cast<size_t>(x) * 4;
            p[0] = blue_first ? c.blue : c.red;
            p[1] = c.green;
            p[2] = blue_first ? c.red : c.blue;
            p[3] = 0xff;
        }
    }
    return bytes;
}

Rgb at(const platform::Frame& frame, int32_t x, int32_t y) {
    // Frames hold blue first whatever the picture's format was, so the bytes are turned round into
    // Rgb's order. The fourth byte is not looked at.
    const uint8_t* p = frame.pixels() + static_cast<size_t>(y) * frame.stride + static_cast<size_t>(x) * 4;
    return {p[2], p[1], p[0]};
}

TEST(WaylandFrameConversion, EveryChannelOrderAndRowOrderGivesTheSameUprightFrame) {
    struct Case {
        uint32_t format;
        bool y_inverted;
        int32_t width, height;  // asked for; the picture is 64 x 48
    };
    const Rgb top_left{255, 0, 0}, top_right{0, 255, 0}, bottom_left{0, 0, 255}, bottom_right{255, 255, 255};
    for (Case c : {Case{WL_SHM_FORMAT_XRGB8888, false, 64, 48}, Case{WL_SHM_FORMAT_ARGB8888, true, 64, 48},
                   Case{WL_SHM_FORMAT_XBGR8888, false, 64, 48}, Case{WL_SHM_FORMAT_ABGR8888, true, 64, 48},
                   Case{WL_SHM_FORMAT_XRGB8888, false, 32, 24}, Case{WL_SHM_FORMAT_XRGB8888, true, 32, 24},
                   Case{WL_SHM_FORMAT_XBGR8888, true, 40, 30}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << std::dec << " inverted " << c.y_inverted << " "
                                        << c.width << " x " << c.height);
        // Rows longer than the pixels, as a compositor may make them.
        std::vector<uint8_t> bytes = quarters(c.format, 64, 48, 64 * 4 + 32, c.y_inverted);
        platform::FrameRef frame =
            wayland::frame_from_picture({bytes.data(), {c.format, 64, 48, 64 * 4 + 32}, c.y_inverted}, c.width,
                                        c.height);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->width, c.width);
        ASSERT_EQ(frame->height, c.height);
        // Away from the lines between the quarters, where scaling mixes them.
        for (int32_t y = 0; y < frame->height; ++y) {
            // In a frame 24 rows high the middle is row 12, so rows 11 to 13 are passed over; the
            // columns are treated alike.
            if (std::abs(y - frame->height / 2) < 2) continue;
            for (int32_t x = 0; x < frame->width; ++x) {
                if (std::abs(x - frame->width / 2) < 2) continue;
                bool right = x >= frame->width / 2, bottom = y >= frame->height / 2;
                Rgb expected = bottom ? (right ? bottom_right : bottom_left) : (right ? top_right : top_left);
                // An assertion that ends the test at the first wrong pixel, as a swapped channel
                // would otherwise report thousands of them.
                ASSERT_EQ(at(*frame, x, y), expected) << "at " << x << ", " << y;
            }
        }
    }
}

TEST(WaylandFrameConversion, AFrameIsNeverLargerThanThePictureInEitherDirection) {
    std::vector<uint8_t> bytes = quarters(WL_SHM_FORMAT_XRGB8888, 64, 48, 256, false);
    struct Case {
        int32_t width, height, expected_width, expected_height;
    };
    // Each direction is limited by itself, without keeping the proportions: 128 x 24 asked of a 64
    // x 48 picture gives 64 x 24, the width cut and the height as asked.
    for (Case c : {Case{128, 24, 64, 24}, Case{32, 100, 32, 48}, Case{1000, 1000, 64, 48}}) {
        platform::FrameRef frame = wayland::frame_from_picture({bytes.data(), {WL_SHM_FORMAT_XRGB8888, 64, 48, 256}},
                                                               c.width, c.height);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, c.expected_width);
        EXPECT_EQ(frame->height, c.expected_height);
    }
}

TEST(WaylandFrameConversion, PicturesThatCannotBeReadGiveNoFrame) {
    // 12288 bytes are enough for each layout below that points here, so a refusal cannot come from
    // a short buffer.
    std::vector<uint8_t> bytes(64 * 4 * 48);
    struct Case {
        const char* what;
        wayland::Picture picture;
    };
    // The strides of the first two cases fit their formats (64 * 2 = 128 and 64 * 4 = 256), which
    // leaves the format as the only reason to refuse. In the third the format is a readable one,
    // but 200 bytes cannot hold the 256 of a row.
    for (const Case& c : {Case{"16-bit pixels", {bytes.data(), {WL_SHM_FORMAT_RGB565, 64, 48, 128}}},
                          Case{"10-bit channels", {bytes.data(), {WL_SHM_FORMAT_XRGB2101010, 64, 48, 256}}},
                          Case{"rows shorter than the pixels", {bytes.data(), {WL_SHM_FORMAT_XRGB8888, 64, 48, 200}}},
                          Case{"no pixels", {nullptr, {WL_SHM_FORMAT_XRGB8888, 64, 48, 256}}}}) {
        EXPECT_FALSE(wayland::frame_from_picture(c.picture, 64, 48)) << c.what;
    }
}

}  // namespace
