// The image library: base64, JPEG encoding and resampling.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>
#include <tuple>
#include <string>
#include <vector>

#include "capture/shot.h"
#include "image/base64_encode.h"
#include "image/jpeg_encode.h"
#include "image/resample.h"
#include "tests/case_name.h"

namespace {

using namespace capture;

// The input is a std::string because it carries its length and may hold zero bytes.
struct Base64Case {
    std::string name;
    std::string bytes;
    std::string text;
};

class Base64Encode : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64Encode, IsStandardBase64WithoutLineBreaks) {
    const std::string& bytes = GetParam().bytes;
    EXPECT_EQ(image::base64_encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), GetParam().text);
}

// Three bytes become four characters, and a shorter last group is filled up with "=". FF FE FD
// splits into the six-bit values 63, 63, 59 and 61, which are "//79". The rows with raw bytes pass
// an explicit length, as a literal holding zeros would otherwise end at the first one.
INSTANTIATE_TEST_SUITE_P(
    Rfc4648, Base64Encode,
    testing::Values(Base64Case{"Empty", "", ""}, Base64Case{"One", "f", "Zg=="}, Base64Case{"Two", "fo", "Zm8="},
                    Base64Case{"Three", "foo", "Zm9v"}, Base64Case{"Four", "foob", "Zm9vYg=="},
                    Base64Case{"Five", "fooba", "Zm9vYmE="}, Base64Case{"Six", "foobar", "Zm9vYmFy"},
                    Base64Case{"HighBytes", std::string("\xFF\xFE\xFD", 3), "//79"},
                    Base64Case{"Zeros", std::string("\0\0", 2), "AAA="}),
    case_name<Base64Case>);

TEST(Base64Encode, LongInputStaysOneLine) {
    std::vector<uint8_t> bytes(100000, 0xAB);
    std::string text = image::base64_encode(bytes.data(), bytes.size());
    // 100000 bytes make 33334 groups, the last one padded, so 133336 characters; a single line
    // break would already change the size.
    EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

// The value asked for, what shot_quality makes of it, and the whole percentage the encoder gets
// from that result.
struct QualityCase {
    std::string name;
    double requested;
    double used;
    int percent;
};

class Quality : public testing::TestWithParam<QualityCase> {};

TEST_P(Quality, RuleThenEncoderScale) {
    EXPECT_DOUBLE_EQ(shot_quality(GetParam().requested), GetParam().used);
    EXPECT_EQ(image::jpeg_quality_percent(shot_quality(GetParam().requested)), GetParam().percent);
}

// Anything outside (0, 1] is replaced by 0.75, not clamped to the nearer end. NaN needs care, as
// each ordered comparison with it is false: a test for "too small or too large" would let it
// through. 0.001 would round to 0 percent, but the encoder's scale starts at 1.
INSTANTIATE_TEST_SUITE_P(Values, Quality,
                         testing::Values(QualityCase{"Default", 0.75, 0.75, 75}, QualityCase{"One", 1, 1, 100},
                                         QualityCase{"PointThree", 0.3, 0.3, 30},
                                         QualityCase{"Zero", 0, 0.75, 75}, QualityCase{"Negative", -0.5, 0.75, 75},
                                         QualityCase{"AboveOne", 1.5, 0.75, 75},
                                         QualityCase{"NotANumber", std::nan(""), 0.75, 75},
                                         QualityCase{"Tiny", 0.001, 0.001, 1},
                                         QualityCase{"RoundsHalfUp", 0.555, 0.555, 56}),
                         case_name<QualityCase>);

struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// When the header cannot be read, the size stays 0 x 0 and rgb stays empty, so callers must check
// the size before they index pixels. The pitch of 0 asks for rows without padding, which puts
// pixel x, y at (y * width + x) * 3.
Decoded decode(const std::vector<uint8_t>& jpeg) {
    Decoded d;
    tjhandle h = tjInitDecompress();
    int subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &d.width, &d.height, &subsampling, &colourspace) == 0) {
        d.rgb.resize(static_cast<size_t>(d.width) * d.height * 3);
        tjDecompress2(h, jpeg.data(), jpeg.size(), d.rgb.data(), d.width, 0, d.height, TJPF_RGB, 0);
    }
    tjDestroy(h);
    return d;
}

// A picture of blue, green, red, ignored byte rows with padding at each row's end.
struct Bgrx {
    int width, height;
    size_t stride;
    std::vector<uint8_t> bytes;
    // The initialisers run in the order in which the members are declared, so stride has to stay
    // ahead of bytes, whose size depends on it. The 0x55 filling remains in the padding, where
    // tests look for stray writes.
    Bgrx(int w, int h, size_t padding) : width(w), height(h), stride(w * 4 + padding), bytes(stride * h, 0x55) {}
    // x1 and y1 are exclusive, and nothing is clipped: the box must lie within the picture.
    void fill(int x0, int y0, int x1, int y1, uint8_t b, uint8_t g, uint8_t r) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t* p = bytes.data() + y * stride + x * 4;
                p[0] = b, p[1] = g, p[2] = r, p[3] = 0;
            }
    }
    const uint8_t* at(int x, int y) const { return bytes.data() + y * stride + x * 4; }
};

// The 20 bytes of padding would skew the picture if the stride were ignored. The source stores
// blue first while the decoder is asked for red first, so swapped channels would show as well.
TEST(JpegEncode, ReadsBgrxRowsWithTheirStride) {
    Bgrx picture(64, 32, 20);
    picture.fill(0, 0, 32, 32, 0, 0, 255);     // red left
    picture.fill(32, 0, 64, 32, 255, 0, 0);    // blue right
    std::vector<uint8_t> jpeg = image::encode_jpeg(picture.bytes.data(), 64, 32, picture.stride, 0.9);
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg.back(), 0xD9);
    Decoded d = decode(jpeg);
    ASSERT_EQ(d.width, 64);
    ASSERT_EQ(d.height, 32);
    // Row 16, at columns 10 and 54, is well away from the colour change at column 32, where lossy
    // compression smears. The tolerance of 8 allows for the loss that remains.
    const uint8_t* left = &d.rgb[(16 * 64 + 10) * 3];
    const uint8_t* right = &d.rgb[(16 * 64 + 54) * 3];
    EXPECT_NEAR(left[0], 255, 8);
    EXPECT_NEAR(left[2], 0, 8);
    EXPECT_NEAR(right[0], 0, 8);
    EXPECT_NEAR(right[2], 255, 8);
}

// Failure is told by an empty vector. Missing pixels and a zero width are each enough to cause it.
TEST(JpegEncode, NothingToEncodeGivesNoBytes) {
    uint8_t pixel[4] = {};
    EXPECT_TRUE(image::encode_jpeg(nullptr, 16, 16, 64, 0.75).empty());
    EXPECT_TRUE(image::encode_jpeg(pixel, 0, 1, 4, 0.75).empty());
}

struct ResampleCase {
    std::string name;
    int from_w, from_h, to_w, to_h;
};

class Resample : public testing::TestWithParam<ResampleCase> {};

// Four quarters stay four quarters, each in its place, however the aspect changes.
TEST_P(Resample, StretchesTheWholePictureOverTheTarget) {
    const ResampleCase& c = GetParam();
    // Source and target have different padding, so using the stride of one for the other would
    // show.
    Bgrx from(c.from_w, c.from_h, 8);
    int mx = c.from_w / 2, my = c.from_h / 2;
    from.fill(0, 0, mx, my, 0, 0, 255);
    from.fill(mx, 0, c.from_w, my, 0, 255, 0);
    from.fill(0, my, mx, c.from_h, 255, 0, 0);
    from.fill(mx, my, c.from_w, c.from_h, 255, 255, 255);
    Bgrx to(c.to_w, c.to_h, 4);
    ASSERT_TRUE(image::resample_bgra({from.bytes.data(), c.from_w, c.from_h, from.stride},
                                     {to.bytes.data(), c.to_w, c.to_h, to.stride}));
    struct Probe {
        int x, y;
        uint8_t b, g, r;
    };
    // The middle of each quarter, then two opposite corners, which would be off if the picture
    // were shifted or did not reach the edges. For a target of 1280 x 800 the first probe is at
    // 320, 200.
    for (Probe p : {Probe{c.to_w / 4, c.to_h / 4, 0, 0, 255}, Probe{c.to_w * 3 / 4, c.to_h / 4, 0, 255, 0},
                    Probe{c.to_w / 4, c.to_h * 3 / 4, 255, 0, 0},
                    Probe{c.to_w * 3 / 4, c.to_h * 3 / 4, 255, 255, 255}, Probe{0, 0, 0, 0, 255},
                    Probe{c.to_w - 1, c.to_h - 1, 255, 255, 255}}) {
        const uint8_t* px = to.at(p.x, p.y);
        EXPECT_NEAR(px[0], p.b, 2) << p.x << "," << p.y;
        EXPECT_NEAR(px[1], p.g, 2) << p.x << "," << p.y;
        EXPECT_NEAR(px[2], p.r, 2) << p.x << "," << p.y;
    }
    // The padding after each row is not written.
    for (int y = 0; y < c.to_h; ++y) EXPECT_EQ(to.bytes[y * to.stride + c.to_w * 4], 0x55);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resample,
                         testing::Values(ResampleCase{"Reduce", 1920, 1080, 1280, 800},
                                         ResampleCase{"ReduceStrongly", 1920, 1080, 320, 100},
                                         ResampleCase{"Enlarge", 320, 200, 1280, 720},
                                         ResampleCase{"OtherAspect", 1280, 720, 800, 800},
                                         ResampleCase{"Tall", 1280, 720, 200, 600}),
                         case_name<ResampleCase>);

// Thin lines must not vanish in a strong reduction: each output pixel holds
// its share of every source pixel.
TEST(Resample, StrongReductionAveragesEverySourcePixel) {
    Bgrx from(800, 80, 0);
    from.fill(0, 0, 800, 80, 0, 0, 0);
    // The reduction is eightfold, so each target pixel covers one white column and seven black
    // ones, about 255 / 8 = 31. Picking single source pixels would give 0 or 255 instead.
    for (int x = 0; x < 800; x += 8) from.fill(x, 0, x + 1, 80, 255, 255, 255);  // one column in eight
    Bgrx to(100, 10, 0);
    ASSERT_TRUE(image::resample_bgra({from.bytes.data(), 800, 80, from.stride}, {to.bytes.data(), 100, 10, to.stride}));
    // The outermost columns are left out, since a filter that reaches beyond its own eight columns
    // has less source there.
    for (int x = 1; x < 99; ++x) EXPECT_NEAR(to.at(x, 5)[1], 255 / 8, 6) << x;
}

TEST(Resample, RefusesPicturesItCannotUse) {
    // Source and target can share this buffer because each call is expected to refuse. A full row
    // is 64 * 4 = 256 bytes, the smallest stride that fits.
    std::vector<uint8_t> bytes(64 * 64 * 4);
    image::SourcePixels good_source{bytes.data(), 64, 64, 256};
    image::TargetPixels good_target{bytes.data(), 32, 32, 128};
    EXPECT_FALSE(image::resample_bgra({nullptr, 64, 64, 256}, good_target));
    EXPECT_FALSE(image::resample_bgra({bytes.data(), 0, 64, 256}, good_target));
    EXPECT_FALSE(image::resample_bgra({bytes.data(), 64, 64, 255}, good_target)) << "stride not a multiple of 4";
    EXPECT_FALSE(image::resample_bgra({bytes.data(), 64, 64, 128}, good_target)) << "stride shorter than a row";
    EXPECT_FALSE(image::resample_bgra(good_source, {nullptr, 32, 32, 128}));
}

// A picture in which every pixel differs from its neighbours, so that a
// target pixel left out of a partial resampling shows.
void fill_noise(Bgrx& picture, uint32_t seed, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // The multiplication wraps modulo 2^32, as unsigned arithmetic does. The low bits of
            // such a generator repeat after short periods, so the colours come from the upper
            // three bytes. The same seed gives the same noise again.
            seed = seed * 1103515245u + 12345u;
            uint8_t* p = picture.bytes.data() + y * picture.stride + x * 4;
            p[0] = static_cast<uint8_t>(seed >> 24), p[1] = static_cast<uint8_t>(seed >> 16);
            p[2] = static_cast<uint8_t>(seed >> 8), p[3] = 0;
        }
}

struct ChangedScale {
    std::string name;
    int to_w, to_h;  // from 640 x 400
};

struct ChangedShape {
    std::string name;
    std::vector<image::PixelBox> boxes;  // in the 640 x 400 source
    // Turns on the check that the work stays small; a shape covering most of the source cannot
    // pass it.
    bool small;                          // reaches well under half the target
};

class ResampleChanged : public testing::TestWithParam<std::tuple<ChangedScale, ChangedShape>> {};

// Resampling only what the changed boxes reach gives the picture that
// resampling the whole changed source gives, pixel for pixel.
TEST_P(ResampleChanged, EqualsResamplingTheWholePicture) {
    const auto& [scale, shape] = GetParam();
    constexpr int from_w = 640, from_h = 400;
    Bgrx from(from_w, from_h, 12);
    fill_noise(from, 1, 0, 0, from_w, from_h);
    Bgrx kept(scale.to_w, scale.to_h, 8);
    // The full resampling fills steps and the partial one takes them up again, so the two calls
    // must come in this order and share this object as well as the kept picture.
    image::ResampleSteps steps;
    // Points into the bytes of from, so the noise written into the boxes later is seen through it
    // without building it again.
    image::SourcePixels source{from.bytes.data(), from_w, from_h, from.stride};
    ASSERT_TRUE(image::resample_bgra(source, {kept.bytes.data(), scale.to_w, scale.to_h, kept.stride}, steps));

    // The first picture used seed 1, so starting at 2 gives each box noise that differs from what
    // was there.
    uint32_t seed = 2;
    for (const image::PixelBox& box : shape.boxes)
        fill_noise(from, seed++, box.x, box.y, box.x + box.width, box.y + box.height);
    std::vector<image::PixelBox> touched;
    ASSERT_TRUE(image::resample_bgra_changed(source, {kept.bytes.data(), scale.to_w, scale.to_h, kept.stride},
                                             shape.boxes, steps, touched));
    // Made from the changed source without any earlier state, this is the picture that kept has to
    // equal.
    Bgrx fresh(scale.to_w, scale.to_h, 8);
    ASSERT_TRUE(image::resample_bgra(source, {fresh.bytes.data(), scale.to_w, scale.to_h, fresh.stride}));

    int differing = 0;
    for (int y = 0; y < scale.to_h; ++y) {
        for (int x = 0; x < scale.to_w; ++x) {
            // The fourth byte carries no colour and is not compared. The count goes up only for
            // pixels that differ, so the first five are reported one by one and the rest are just
            // counted.
            if (std::memcmp(kept.at(x, y), fresh.at(x, y), 3) != 0 && differing++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " differs";
            }
        }
    }
    EXPECT_EQ(differing, 0);

    // Each touched box lies in the target, and a small change stays small.
    int64_t area = 0;
    for (const image::PixelBox& box : touched) {
        EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.width > 0 && box.height > 0 && box.x + box.width <= scale.to_w &&
                    box.y + box.height <= scale.to_h);
        // Boxes that overlap count more than once, so the limit below also catches needless
        // repeated work.
        area += int64_t{box.width} * box.height;
    }
    if (shape.small) {
        EXPECT_LT(area, int64_t{scale.to_w} * scale.to_h / 2);
    }
}

// Five scales times six shapes make 30 tests. The edge and corner boxes try the places where a
// filter runs out of source, and the scattered ones try several separate regions in one call.
INSTANTIATE_TEST_SUITE_P(
    ShapesAndScales, ResampleChanged,
    testing::Combine(testing::Values(ChangedScale{"Same", 640, 400}, ChangedScale{"Down", 427, 267},
                                     ChangedScale{"DownStrongly", 150, 90}, ChangedScale{"Up", 1000, 700},
                                     ChangedScale{"OtherAspect", 300, 400}),
                     testing::Values(ChangedShape{"Tiny", {{300, 200, 1, 1}}, true},
                                     ChangedShape{"LeftEdge", {{0, 100, 3, 50}}, true},
                                     ChangedShape{"BottomRightCorner", {{630, 392, 10, 8}}, true},
                                     ChangedShape{"TopLeftCorner", {{0, 0, 2, 2}}, true},
                                     ChangedShape{"ManySmall",
                                                  {{10, 10, 4, 4}, {100, 37, 7, 3}, {101, 41, 2, 9}, {333, 222, 5, 5},
                                                   {600, 20, 40, 1}, {20, 380, 1, 20}, {415, 300, 9, 9}},
                                                  true},
                                     ChangedShape{"MostOfTheScreen", {{0, 0, 640, 300}, {0, 300, 500, 100}}, false})),
    [](const testing::TestParamInfo<std::tuple<ChangedScale, ChangedShape>>& shown) {
        // A combined case is a tuple without a name of its own, so the two names are joined, as in
        // "Down_Tiny". Test names may hold only letters, digits and underscores.
        return std::get<0>(shown.param).name + "_" + std::get<1>(shown.param).name;
    });

// The 320 x 200 source is a valid corner of the larger picture, read with that picture's stride,
// and the box lies inside it. This leaves the steps as the one thing that does not fit, and a
// refusal must not report touched boxes.
TEST(ResampleSteps, RefusedForAnotherSize) {
    Bgrx from(640, 400, 0), to(100, 60, 0);
    fill_noise(from, 1, 0, 0, 640, 400);
    image::ResampleSteps steps;
    ASSERT_TRUE(image::resample_bgra({from.bytes.data(), 640, 400, from.stride}, {to.bytes.data(), 100, 60, to.stride},
                                     steps));
    std::vector<image::PixelBox> touched;
    image::PixelBox box{0, 0, 10, 10};
    // The halved steps of 640 x 400 do not lead from 320 x 200 to 100 x 60.
    EXPECT_FALSE(image::resample_bgra_changed({from.bytes.data(), 320, 200, from.stride},
                                              {to.bytes.data(), 100, 60, to.stride}, {&box, 1}, steps, touched));
    EXPECT_TRUE(touched.empty());
}

}  // namespace
