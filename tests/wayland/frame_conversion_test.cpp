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
    // Swapped channels and inverted rows both make the top left blue; the green quarter tells them
    // apart, as it stays at the top right in the first case and moves to the bottom in the second.
    const Rgb colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // These formats are little-endian 32-bit words, so XRGB and ARGB have blue in the lowest byte,
    // while XBGR and ABGR have red there.
    bool blue_first = format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888;
    // The filler is no channel value of the four colours, so padding read as pixels shows up as a
    // wrong colour.
    std::vector<uint8_t> bytes(static_cast<size_t>(stride) * static_cast<size_t>(height), 0x5a);
    for (int32_t y = 0; y < height; ++y) {
        int32_t row = bottom_first ? height - 1 - y : y;
        for (int32_t x = 0; x < width; ++x) {
            // The lower half adds 2 and the right half adds 1: in a 64 x 48 picture, x 40 and y 10
            // give index 1, green.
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
    // Frames are read blue first with their own stride, whatever order the picture had; the fourth
    // byte is not compared.
    const uint8_t* p = frame.pixels() + static_cast<size_t>(y) * frame.stride + static_cast<size_t>(x) * 4;
    return {p[2], p[1], p[0]};
}

TEST(WaylandFrameConversion, EveryChannelOrderAndRowOrderGivesTheSameUprightFrame) {
    struct Case {
        uint32_t format;
        bool y_inverted;
        int32_t width, height;  // asked for; the picture is 64 x 48
    };
    // These repeat the colours of quarters in the same order, so the two must change together.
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
            // For 48 rows this skips 23, 24 and 25. It applies to the unscaled cases too.
            if (std::abs(y - frame->height / 2) < 2) continue;
            for (int32_t x = 0; x < frame->width; ++x) {
                if (std::abs(x - frame->width / 2) < 2) continue;
                bool right = x >= frame->width / 2, bottom = y >= frame->height / 2;
                Rgb expected = bottom ? (right ? bottom_right : bottom_left) : (right ? top_right : top_left);
                ASSERT_EQ(at(*frame, x, y), expected) << "at " << x << ", " << y;
            }
        }
    }
}

// A picture of width x height pixels of our channel order, as colours.
struct Image {
    // Pixels lie row by row without padding, width * height of them; at checks no range, so
    // callers stay inside.
    int32_t width, height;
    std::vector<Rgb> pixels;
    Rgb at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The protocol's turns, made of plain steps: flipped ones mirror left to
// right first, then each quarter turns the picture counter-clockwise.
Image turned(Image image, uint32_t transform) {
    // The flipped transforms are the four plain ones plus 4, so the low two bits count the quarter
    // turns in both groups: FLIPPED_90 is 5, one mirroring and then one turn.
    if (transform >= WL_OUTPUT_TRANSFORM_FLIPPED) {
        Image mirrored = image;
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x)
                mirrored.pixels[static_cast<size_t>(y) * image.width + x] = image.at(image.width - 1 - x, y);
        image = mirrored;
    }
    for (uint32_t quarter = 0; quarter < (transform & 3); ++quarter) {
        // The sides swap with each quarter turn. The pixels are copied only to get the right
        // count, since the loop overwrites each of them.
        Image next{image.height, image.width, image.pixels};
        for (int32_t y = 0; y < next.height; ++y)
            for (int32_t x = 0; x < next.width; ++x)
                next.pixels[static_cast<size_t>(y) * next.width + x] = image.at(image.width - 1 - y, x);
        image = next;
    }
    return image;
}

TEST(WaylandFrameConversion, ACopyOfATurnedOutputIsTurnedBackAlsoWithItsRowsBottomFirst) {
    // Quarters of four colours, unlike any of their turns.
    Image seen{64, 48, {}};
    for (int32_t y = 0; y < seen.height; ++y)
        for (int32_t x = 0; x < seen.width; ++x)
            seen.pixels.push_back(y < 24 ? (x < 32 ? Rgb{255, 0, 0} : Rgb{0, 255, 0})
                                         : (x < 32 ? Rgb{0, 0, 255} : Rgb{255, 255, 255}));
    for (uint32_t transform = WL_OUTPUT_TRANSFORM_NORMAL; transform <= WL_OUTPUT_TRANSFORM_FLIPPED_270; ++transform)
        for (bool y_inverted : {false, true})
            for (uint32_t format : {WL_SHM_FORMAT_XRGB8888, WL_SHM_FORMAT_XBGR8888}) {
                SCOPED_TRACE(testing::Message() << "transform " << transform << " inverted " << y_inverted << " format "
                                                << std::hex << format);
                // The buffer has the output's own orientation: for a 90 degree transform the 64 x
                // 48 view becomes 48 x 64, with a stride of 48 * 4 + 16 = 208 bytes.
                Image own = turned(seen, transform);
                int32_t stride = own.width * 4 + 16;
                std::vector<uint8_t> bytes(static_cast<size_t>(stride) * own.height, 0x5a);
                bool blue_first = format == WL_SHM_FORMAT_XRGB8888;
                for (int32_t y = 0; y < own.height; ++y)
                    for (int32_t x = 0; x < own.width; ++x) {
                        Rgb c = own.at(x, y);
                        int32_t row = y_inverted ? own.height - 1 - y : y;
                        uint8_t* p = bytes.data() + static_cast<size_t>(row) * stride + static_cast<size_t>(x) * 4;
                        // Only three bytes are written; the fourth, unused in the X formats, keeps
                        // the filler and must not matter.
                        p[0] = blue_first ? c.blue : c.red;
                        p[1] = c.green;
                        p[2] = blue_first ? c.red : c.blue;
                    }
                wayland::Picture picture{bytes.data(), {format, own.width, own.height, stride}, y_inverted, transform};
                // At the size seen, and at half of it (scaled from the turned-back copy).
                for (int32_t divisor : {1, 2}) {
                    // The size asked for is that of the upright view, 64 x 48 or 32 x 24, even
                    // where the buffer is taller than it is wide.
                    platform::FrameRef frame = wayland::frame_from_picture(picture, 64 / divisor, 48 / divisor);
                    ASSERT_TRUE(frame);
                    ASSERT_EQ(frame->width, 64 / divisor);
                    ASSERT_EQ(frame->height, 48 / divisor);
                    for (int32_t y = 0; y < frame->height; y += 3)
                        for (int32_t x = 0; x < frame->width; x += 3) {
                            // Unscaled copies must match right up to the lines between the
                            // quarters; only the halved ones may mix colours there.
                            if (divisor > 1 && (std::abs(x - frame->width / 2) < 2 || std::abs(y - frame->height / 2) < 2))
                                continue;
                            // A pixel of the halved frame stands for the one at twice its
                            // position: (30, 21) is compared with (60, 42), still inside the view.
                            ASSERT_EQ(at(*frame, x, y), seen.at(x * divisor, y * divisor)) << "at " << x << ", " << y;
                        }
                }
            }
}

TEST(WaylandFrameConversion, AFrameIsNeverLargerThanThePictureInEitherDirection) {
    std::vector<uint8_t> bytes = quarters(WL_SHM_FORMAT_XRGB8888, 64, 48, 256, false);
    struct Case {
        int32_t width, height, expected_width, expected_height;
    };
    // Each side is capped by itself, without keeping the proportions: 128 x 24 gives 64 x 24, not
    // 64 x 12.
    for (Case c : {Case{128, 24, 64, 24}, Case{32, 100, 32, 48}, Case{1000, 1000, 64, 48}}) {
        platform::FrameRef frame = wayland::frame_from_picture({bytes.data(), {WL_SHM_FORMAT_XRGB8888, 64, 48, 256}},
                                                               c.width, c.height);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, c.expected_width);
        EXPECT_EQ(frame->height, c.expected_height);
    }
}

TEST(WaylandFrameConversion, PicturesThatCannotBeReadGiveNoFrame) {
    // There is room for a full 32-bit picture of 64 x 48, so no case is refused for a short
    // buffer.
    std::vector<uint8_t> bytes(64 * 4 * 48);
    struct Case {
        const char* what;
        wayland::Picture picture;
    };
    // Each case has a single fault: the first two have strides that fit their formats, and the
    // third has 200 bytes a row where 64 pixels take 256.
    for (const Case& c : {Case{"16-bit pixels", {bytes.data(), {WL_SHM_FORMAT_RGB565, 64, 48, 128}}},
                          Case{"10-bit channels", {bytes.data(), {WL_SHM_FORMAT_XRGB2101010, 64, 48, 256}}},
                          Case{"rows shorter than the pixels", {bytes.data(), {WL_SHM_FORMAT_XRGB8888, 64, 48, 200}}},
                          Case{"no pixels", {nullptr, {WL_SHM_FORMAT_XRGB8888, 64, 48, 256}}}}) {
        EXPECT_FALSE(wayland::frame_from_picture(c.picture, 64, 48)) << c.what;
    }
}

}  // namespace
