// The frames of an X11 capture stream, in this process, against a private
// Xvfb on which our painter client draws shapes over a picture of noise:
// each frame made from the damaged boxes alone equals, pixel for pixel, the
// whole screen read at once, the pointer drawn in and scaled as a whole, and
// it differs from the frame before only within the boxes it says changed,
// and a frame held by its reader is never written again.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture.h"
#include "image/resample.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_capture_frames.h"
#include "tests/case_name.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/xvfb_server.h"
#include "tests/x11/capture_serve.h"

namespace {

constexpr int screen_w = 1280, screen_h = 1024;
using Clock = std::chrono::steady_clock;

// What the stream delivered since the last mark: the newest sample, and the
// union of what the samples said changed (none once one did not say).
class Collector : public platform::StreamOutput {
public:
    void stream_did_output(const platform::Sample& sample, platform::OutputType) override {
        std::lock_guard<std::mutex> hold(lock_);
        last_ = sample;
        last_at_ = Clock::now();
        ++count_;
        if (!sample.changed)
            changed_.reset();
        else if (changed_)
            changed_->insert(changed_->end(), sample.changed->begin(), sample.changed->end());
        arrived_.notify_all();
    }
    void stream_did_stop(const platform::CaptureError&) override {}

    void mark() {
        std::lock_guard<std::mutex> hold(lock_);
        changed_.emplace();
        count_ = 0;
    }
    // Once a frame came after the mark and none for 300 ms: the newest sample.
    platform::Sample quiet_sample(int& frames, std::optional<std::vector<platform::FrameBox>>& changed) {
        std::unique_lock<std::mutex> hold(lock_);
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline && (count_ == 0 || Clock::now() - last_at_ < std::chrono::milliseconds(300)))
            arrived_.wait_for(hold, std::chrono::milliseconds(50));
        frames = count_;
        changed = changed_;
        return last_;
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    platform::Sample last_;
    Clock::time_point last_at_{};
    int count_ = 0;
    std::optional<std::vector<platform::FrameBox>> changed_;
};

// The test's own reading of the screen, the way a whole frame is made: all of
// the root at once, the pointer drawn in, scaled to width x height.
std::vector<uint8_t> whole_screen_frame(xcb_connection_t* connection, int width, int height) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    x11::Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr));
    x11::Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen_w, screen_h, ~0u), nullptr));
    x11::Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
        xcb_xfixes_get_cursor_image_reply(connection, xcb_xfixes_get_cursor_image(connection), nullptr));
    if (!image || !cursor) return {};
    size_t stride = size_t{screen_w} * 4;
    std::vector<uint8_t> pixels(xcb_get_image_data(image.get()), xcb_get_image_data(image.get()) + stride * screen_h);
    x11::blend_cursor(pixels.data(), screen_w, screen_h, stride,
                      {xcb_xfixes_get_cursor_image_cursor_image(cursor.get()), cursor->width, cursor->height,
                       cursor->x - cursor->xhot, cursor->y - cursor->yhot});
    if (width == screen_w && height == screen_h) return pixels;
    std::vector<uint8_t> scaled(size_t{4} * width * height);
    if (!image::resample_bgra({pixels.data(), screen_w, screen_h, stride},
                              {scaled.data(), width, height, size_t{4} * width}))
        return {};
    return scaled;
}

std::vector<uint8_t> frame_pixels(const platform::Frame& frame) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < frame.height; ++y)
        pixels.insert(pixels.end(), frame.pixels() + y * frame.stride, frame.pixels() + y * frame.stride + frame.width * 4);
    return pixels;
}

bool inside(const std::vector<platform::FrameBox>& boxes, int x, int y) {
    for (const platform::FrameBox& box : boxes)
        if (x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height) return true;
    return false;
}

// Pixels (blue, green, red) of two frames of width x height that differ,
// outside the boxes when some are given; the first few go to the report.
int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int height,
              const std::vector<platform::FrameBox>* outside, const std::string& what) {
    int count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            size_t at = (size_t{4} * width * y) + size_t{4} * x;
            if (outside != nullptr && inside(*outside, x, y)) continue;
            if (std::memcmp(&a[at], &b[at], 3) != 0 && count++ < 3) {
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " differs";
            }
        }
    }
    return count;
}

struct FrameScale {
    std::string name;
    int width, height;  // of the stream, from the 1280 x 1024 screen
};

class X11CaptureFrames : public testing::TestWithParam<FrameScale> {};

// One after the other on one stream; the painter's boxes, or a pointer warp.
struct Shape {
    std::string name;
    std::string paint;      // the painter's command; empty: none
    int warp_x = -1, warp_y = -1;  // where the pointer goes first, if anywhere
    bool partial;           // made from the changed boxes alone
    bool small = true;      // and those cover under a tenth of the frame
};

// A hundred 3 x 3 boxes across the screen: more than are read one by one.
std::string scattered_boxes() {
    std::string command = "boxes 4080c0";
    for (int i = 0; i < 100; ++i)
        command += " " + std::to_string(37 + (i % 10) * 123) + " " + std::to_string(29 + (i / 10) * 99) + " 3 3";
    return command;
}

TEST_P(X11CaptureFrames, FramesMadeFromTheDamageEqualTheWholeScreenScaled) {
    const FrameScale& scale = GetParam();
    XvfbServer server;
    TemporaryDirectory directory("morvik-capture-frames");
    std::string noise = (directory.path() / "noise.bgra").string();
    {
        std::vector<uint8_t> bytes(size_t{4} * screen_w * screen_h);
        uint32_t seed = 99;
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
        std::ofstream(noise, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    x11_test::CapturePainter painter(server.display());
    painter.paint("picture " + noise);
    ASSERT_EQ(setenv("DISPLAY", server.display().c_str(), 1), 0);
    x11::ConnectionRef probe(xcb_connect(server.display().c_str(), nullptr));
    ASSERT_FALSE(xcb_connection_has_error(probe.get()));
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(probe.get())).data->root;

    auto collector = std::make_shared<Collector>();
    platform::StreamConfiguration configuration;
    configuration.width = scale.width;
    configuration.height = scale.height;
    platform::StreamRef stream = platform::create_stream({platform::main_display_id()}, configuration, collector);
    platform::CaptureResult error;
    ASSERT_TRUE(platform::add_stream_output(*stream, collector, platform::OutputType::screen,
                                            platform::create_serial_queue("morvik.capture.test"), error));
    collector->mark();
    std::mutex started_lock;
    std::condition_variable started_signal;
    std::optional<platform::CaptureResult> started;
    platform::start_capture(*stream, [&](platform::CaptureResult result) {
        std::lock_guard<std::mutex> hold(started_lock);
        started = result;
        started_signal.notify_all();
    });
    {
        std::unique_lock<std::mutex> hold(started_lock);
        ASSERT_TRUE(started_signal.wait_for(hold, std::chrono::seconds(5), [&] { return started.has_value(); }));
        ASSERT_FALSE(*started) << started->value().message.value_or("");
    }
    int frames = 0;
    std::optional<std::vector<platform::FrameBox>> changed;
    platform::Sample sample = collector->quiet_sample(frames, changed);
    ASSERT_TRUE(sample.frame);
    ASSERT_EQ(sample.frame->width, scale.width);
    ASSERT_EQ(sample.frame->height, scale.height);
    EXPECT_FALSE(sample.changed) << "the first frame is whole";
    std::vector<uint8_t> before = frame_pixels(*sample.frame);
    platform::FrameRef held = sample.frame;

    const std::vector<Shape> shapes = {
        {"Tiny", "boxes ff0000 640 512 1 1", -1, -1, true},
        {"LeftEdge", "boxes 00ff00 0 300 2 100", -1, -1, true},
        {"TopRightCorner", "boxes 0000ff 1277 0 3 3", -1, -1, true},
        {"BottomLeftCorner", "boxes ffff00 0 1000 24 24", -1, -1, true},
        {"ManySmall", "boxes ff00ff 10 10 5 5 200 100 3 40 201 141 60 2 900 700 17 9 1100 20 1 1 400 1010 80 14", -1, -1,
         true},
        // The pointer's old place shows the picture again, its new one the pointer.
        {"PointerMoved", "boxes 00ffff 50 900 4 4", 333, 222, true},
        {"PointerAtTheEdge", "boxes 804020 700 700 2 2", 1279, 1023, true},
        {"Scattered", scattered_boxes(), -1, -1, true},
        // Read whole, scaled only where it changed.
        {"AQuarter", "boxes 603010 320 256 640 512", -1, -1, true, false},
        {"MostOfTheScreen", "boxes 102030 0 0 1280 900", -1, -1, false},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        collector->mark();
        if (shape.warp_x >= 0) {
            xcb_warp_pointer(probe.get(), XCB_NONE, root, 0, 0, 0, 0, static_cast<int16_t>(shape.warp_x),
                             static_cast<int16_t>(shape.warp_y));
            x11::Reply<xcb_get_input_focus_reply_t> synced(
                xcb_get_input_focus_reply(probe.get(), xcb_get_input_focus(probe.get()), nullptr));
        }
        painter.paint(shape.paint);
        sample = collector->quiet_sample(frames, changed);
        ASSERT_GT(frames, 0);
        std::vector<uint8_t> after = frame_pixels(*sample.frame);
        std::vector<uint8_t> expected = whole_screen_frame(probe.get(), scale.width, scale.height);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(differing(after, expected, scale.width, scale.height, nullptr, "against the whole screen"), 0);
        EXPECT_EQ(changed.has_value(), shape.partial);
        if (changed) {
            EXPECT_EQ(differing(after, before, scale.width, scale.height, &*changed, "outside the changed boxes"), 0);
            int64_t covered = 0;
            for (const platform::FrameBox& box : *changed) covered += int64_t{box.width} * box.height;
            if (shape.small) {
                EXPECT_LT(covered, int64_t{scale.width} * scale.height / 10) << "a small change is carried alone";
            }
        }
        // A frame held stays as it was delivered, whatever came after it.
        EXPECT_TRUE(frame_pixels(*held) == before);
        held = sample.frame;
        before = std::move(after);
    }
    stream.reset();
}

INSTANTIATE_TEST_SUITE_P(Scales, X11CaptureFrames,
                         testing::Values(FrameScale{"Same", 1280, 1024}, FrameScale{"Down", 800, 640},
                                         FrameScale{"DownStrongly", 320, 200}, FrameScale{"OtherAspect", 1000, 300}),
                         case_name<FrameScale>);

}  // namespace
