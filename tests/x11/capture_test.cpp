// Capture on a real X server: a private Xvfb, our painter client drawing known
// pictures, and morvik-input serve taking shots of them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/case_name.h"
#include "tests/shot_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/resident_memory.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/xvfb_server.h"
#include "tests/x11/capture_serve.h"
#include "tests/x11/x_probe.h"
#include "tests/x11/x_relay.h"

namespace {

// The server is 1280 x 1024.
constexpr int screen_w = 1280, screen_h = 1024;

using x11_test::CapturePainter;
using x11_test::settle_until_stopped;
using x11_test::shot;
using x11_test::TracedServe;

class X11Capture : public testing::Test {
protected:
    void paint(const std::string& command) { painter.paint(command); }

    XvfbServer server;
    CapturePainter painter{server.display()};
    TracedServe serve{server.display()};
};

int settle_result(const std::string& reply, const std::string& id) {
    EXPECT_EQ(reply.rfind(id + " ok ", 0), 0u) << reply;
    return std::atoi(reply.c_str() + id.size() + 4);
}

void expect_colour(const Picture& picture, int x, int y, int red, int green, int blue) {
    ::expect_colour(picture, x, y, red, green, blue, 10);
}

TEST_F(X11Capture, ShotsShowThePaintedPictureAtTheAskedSize) {
    // Screen size, smaller, stretched smaller, and stretched beyond the screen.
    struct Size {
        int width, height;
    };
    int id = 1;
    for (Size size : {Size{screen_w, screen_h}, Size{640, 512}, Size{800, 300}, Size{1600, 900}, Size{320, 1000}}) {
        std::optional<Picture> picture = shot(serve, std::to_string(id++), size.width, size.height);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width, size.width);
        ASSERT_EQ(picture->height, size.height);
        int left = size.width / 4, right = size.width * 3 / 4, top = size.height / 4, bottom = size.height * 3 / 4;
        expect_colour(*picture, left, top, 255, 0, 0);
        expect_colour(*picture, right, top, 0, 255, 0);
        expect_colour(*picture, left, bottom, 0, 0, 255);
        expect_colour(*picture, right, bottom, 255, 255, 255);
        // The quarters meet at the middle, wherever the aspect puts it.
        expect_colour(*picture, size.width / 2 - size.width / 40 - 2, size.height / 4, 255, 0, 0);
        expect_colour(*picture, size.width / 2 + size.width / 40 + 2, size.height / 4, 0, 255, 0);
    }
}

TEST_F(X11Capture, AShotThatEnlargesTheStreamShowsAFrameOfTheNewSize) {
    ASSERT_TRUE(shot(serve, "1", 160, 128));
    // A frame scaled up from 160 x 128 would blur the edges between the
    // quarters over eight pixels; these are two from the edges.
    std::optional<Picture> large = shot(serve, "2", screen_w, screen_h);
    ASSERT_TRUE(large);
    expect_colour(*large, screen_w / 2 - 2, screen_h / 4, 255, 0, 0);
    expect_colour(*large, screen_w / 2 + 1, screen_h / 4, 0, 255, 0);
    expect_colour(*large, screen_w / 4, screen_h / 2 - 2, 255, 0, 0);
    expect_colour(*large, screen_w / 4, screen_h / 2 + 1, 0, 0, 255);
}

// A one-pixel black and white checkerboard over the whole screen: any scaling
// of it, up from a smaller frame included, comes out grey.
TEST_F(X11Capture, AShotAfterEnlargementHasTheNewFramesOnePixelDetail) {
    TemporaryDirectory directory("morvik-checker");
    std::string path = (directory.path() / "checker.bgra").string();
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(screen_w) * screen_h * 4, 0);
        for (int y = 0; y < screen_h; ++y)
            for (int x = (y + 1) % 2; x < screen_w; x += 2)
                std::fill_n(pixels.begin() + (static_cast<ptrdiff_t>(y) * screen_w + x) * 4, 3, uint8_t{255});
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    }
    paint("picture " + path);
    // Each shot enlarges the stream; the last one to the screen's own size.
    std::optional<Picture> picture;
    int id = 1;
    for (auto [width, height] : {std::pair{320, 256}, {640, 512}, {screen_w, screen_h}}) {
        std::string sid = std::to_string(id++);
        std::string reply =
            serve.request(sid + " shot " + std::to_string(width) + " " + std::to_string(height) + " 1");
        std::optional<std::vector<uint8_t>> jpeg = shot_bytes(reply, sid);
        ASSERT_TRUE(jpeg) << reply.substr(0, 120);
        picture = decode_jpeg(*jpeg);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width, width);
    }
    // Away from the pointer at the middle: every pixel unlike its right and
    // lower neighbours, as drawn.
    int sharp = 0, counted = 0;
    for (int y = 100; y < 400; ++y) {
        for (int x = 100; x < 500; ++x, ++counted) {
            int here = picture->at(x, y)[1];
            sharp += std::abs(here - picture->at(x + 1, y)[1]) > 128 &&
                     std::abs(here - picture->at(x, y + 1)[1]) > 128;
        }
    }
    EXPECT_GT(sharp, counted * 95 / 100) << sharp << " of " << counted;
}

TEST_F(X11Capture, ALargeShotLeavesTheStreamAtTheMonitorsSize) {
    // A changing screen keeps the stream making frames all along.
    paint("animate 20");
    ASSERT_TRUE(shot(serve, "1", 320, 200));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    long before = resident_kib(serve.child().pid());

    std::optional<Picture> large = shot(serve, "2", 8192, 8192);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width, 8192);
    EXPECT_EQ(large->height, 8192);
    expect_colour(*large, 1000, 1000, 255, 0, 0);
    expect_colour(*large, 7000, 7000, 255, 255, 255);
    large.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long after = resident_kib(serve.child().pid());
    // A frame at 8192 x 8192 alone is 256 MiB. At the monitor's size (5 MiB)
    // there are the newest frame, the one being made and what the allocator
    // keeps of those before them.
    constexpr long monitor_frame_kib = screen_w * screen_h * 4 / 1024;
    EXPECT_LT(after - before, 6 * monitor_frame_kib) << before << " KiB before, " << after << " KiB after";
    EXPECT_TRUE(shot(serve, "3", 320, 200));
}

// Pixels within the box that stand out from a grey 128 background.
int marked_pixels(const Picture& picture, int x0, int y0, int x1, int y1) {
    int marked = 0;
    for (int y = std::max(0, y0); y < std::min(picture.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(picture.width, x1); ++x)
            marked += std::abs(picture.at(x, y)[1] - 128) > 60;
    return marked;
}

TEST_F(X11Capture, ThePointerIsInThePictureAndFollowsAMove) {
    paint("solid 808080");
    ASSERT_EQ(serve.request("1 move 300 200"), "1 ok ");
    std::optional<Picture> first = shot(serve, "2", screen_w, screen_h);
    ASSERT_TRUE(first);
    EXPECT_GT(marked_pixels(*first, 280, 180, 320, 220), 20) << "the cursor at 300,200";
    EXPECT_EQ(marked_pixels(*first, 880, 580, 920, 620), 0);

    // The move alone, without any drawing, must bring a new frame.
    ASSERT_EQ(serve.request("3 move 900 600"), "3 ok ");
    settle_result(serve.request("4 settle 150 100 2000"), "4");
    std::optional<Picture> second = shot(serve, "5", screen_w, screen_h);
    ASSERT_TRUE(second);
    EXPECT_EQ(marked_pixels(*second, 280, 180, 320, 220), 0);
    EXPECT_GT(marked_pixels(*second, 880, 580, 920, 620), 20) << "the cursor at 900,600";
}

TEST_F(X11Capture, SettleWaitsOutAnimationAndEndsSoonAfterIt) {
    ASSERT_TRUE(shot(serve, "1", 640, 512));
    paint("animate 30");
    EXPECT_GE(settle_result(serve.request("2 settle 0 300 1500"), "2"), 1500);
    paint("still");
    int waited = settle_result(serve.request("3 settle 0 300 5000"), "3");
    // The last change came up to a frame interval or two (50 ms each) before the
    // request, so the calm still to wait out is a little under 300 ms.
    EXPECT_GE(waited, 100);
    EXPECT_LT(waited, 1500);
}

TEST_F(X11Capture, AStillScreenDeliversNoFrameAfterTheFirst) {
    ASSERT_TRUE(shot(serve, "1", 640, 512));
    // The first frame of the process writes no trace line; every later one does.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(serve.trace_count(), 0);

    // A fast animation still gets at most 20 frames a second.
    paint("animate 100");
    auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    paint("still");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int frames = serve.trace_count();
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, static_cast<int>(seconds * 20) + 3);
}

TEST(X11CaptureServerLoss, EndsTheStreamAndTheNextShotFailsCleanly) {
    // The number is tried again after the kill: no other test's server may be there.
    std::optional<XvfbServer> server;
    start_outside_picked_numbers(server);
    int number = server->number();
    CapturePainter painter(server->display());
    TracedServe serve(server->display());
    ASSERT_TRUE(shot(serve, "1", 640, 512));
    server.reset();
    DisplayReservation hold(number);

    // The stream reports itself stopped: settle finds no running stream.
    EXPECT_EQ(settle_until_stopped(serve, "2"), "2 ok -1");
    // Nobody refused the screen: there is no desktop to ask.
    EXPECT_EQ(serve.request("3 shot 640 512"), "3 err X : affichage inaccessible");
    EXPECT_TRUE(serve.child().running());
    EXPECT_EQ(serve.request("4 settle 0 0 0"), "4 ok -1");
    // The same for a process that never had a stream; info still says false.
    TracedServe later(":" + std::to_string(number));
    EXPECT_EQ(later.request("1 shot 640 512"), "1 err X : affichage inaccessible");
    EXPECT_EQ(later.request("2 info"),
              R"(2 ok {"width":0,"height":0,"accessibility":false,"screen":false,"serve":true})");
    EXPECT_EQ(later.child().finish(), 0);
    EXPECT_EQ(serve.child().finish(), 0);
}

// The server stops reading while the stream runs: the capture loop's next
// request meets a closed pipe, with nothing on its poll to warn it first.
TEST(X11CaptureServerStopsReading, TheFailedWriteEndsTheStreamNotTheProcess) {
    XvfbServer server;
    x11_test::XRelay relay(server.number());
    CapturePainter painter(server.display());
    TracedServe serve(relay.display());
    ASSERT_TRUE(shot(serve, "1", 640, 512));
    relay.stop_reading();
    // The damage notice still reaches the loop, which then asks for the picture.
    painter.paint("solid 808080");

    EXPECT_EQ(settle_until_stopped(serve, "2"), "2 ok -1");
    // The first shots after that may fail cleanly (the tool's other connection
    // was cut as well: an error, since nothing was refused) or carry the
    // stopped stream's last frame; the new stream, on a connection of its own,
    // soon shows the screen as it is now.
    bool grey = false;
    for (int i = 0; i < 20 && !grey; ++i) {
        std::string id = std::to_string(3 + i);
        std::string reply = serve.request(id + " shot 640 512");
        std::optional<std::vector<uint8_t>> jpeg = shot_bytes(reply, id);
        if (!jpeg) {
            EXPECT_EQ(reply, id + " err X : connexion perdue");
            continue;
        }
        std::optional<Picture> picture = decode_jpeg(*jpeg);
        ASSERT_TRUE(picture);
        const uint8_t* rgb = picture->at(100, 100);
        grey = std::abs(rgb[0] - 128) <= 10 && std::abs(rgb[1] - 128) <= 10 && std::abs(rgb[2] - 128) <= 10;
        if (!grey) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(grey);
    EXPECT_EQ(serve.request("30 settle 0 0 0").rfind("30 ok ", 0), 0u);
    EXPECT_EQ(serve.child().finish(), 0);
}

TEST_F(X11Capture, TheStreamCoversTheMainMonitorOnly) {
    // The top right quarter (green) becomes the primary monitor.
    x11_test::XProbe(server.display()).set_primary_monitor(screen_w / 2, 0, screen_w / 2, screen_h / 2);
    std::optional<Picture> picture = shot(serve, "1", screen_w / 2, screen_h / 2);
    ASSERT_TRUE(picture);
    // Corners and middle, away from the pointer at the screen's middle (this
    // monitor's bottom left corner).
    for (auto [x, y] : {std::pair{2, 2}, {screen_w / 2 - 3, 2}, {screen_w / 2 - 3, screen_h / 2 - 3}, {2, screen_h / 2 - 40},
                        {screen_w / 4, screen_h / 4}})
        expect_colour(*picture, x, y, 0, 255, 0);
}

struct ExtensionCase {
    std::string name;
    std::string extension;  // turned off
    bool shots;             // shots still work
    bool cursor;            // and show the pointer
};

class X11CaptureWithout : public testing::TestWithParam<ExtensionCase> {};

TEST_P(X11CaptureWithout, ShotsFallBackOrFailCleanly) {
    XvfbServer server(-1, {"-extension", GetParam().extension});
    CapturePainter painter(server.display());
    painter.paint("solid 808080");
    TracedServe serve(server.display());
    std::string reply = serve.request("1 shot 640 512");
    if (!GetParam().shots) {
        EXPECT_EQ(reply, "1 err X : extension DAMAGE absente");
        return;
    }
    std::optional<std::vector<uint8_t>> jpeg = shot_bytes(reply, "1");
    ASSERT_TRUE(jpeg) << reply.substr(0, 100);
    std::optional<Picture> picture = decode_jpeg(*jpeg);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 640);
    expect_colour(*picture, 100, 100, 128, 128, 128);
    // The pointer starts at the middle of the screen.
    EXPECT_EQ(marked_pixels(*picture, 300, 236, 340, 276) > 5, GetParam().cursor);
}

INSTANTIATE_TEST_SUITE_P(Extensions, X11CaptureWithout,
                         testing::Values(ExtensionCase{"SharedMemory", "MIT-SHM", true, true},
                                         ExtensionCase{"CursorImages", "XFIXES", true, false},
                                         ExtensionCase{"InputEvents", "XInputExtension", true, true},
                                         ExtensionCase{"Damage", "DAMAGE", false, false}),
                         case_name<ExtensionCase>);

}  // namespace
