// Capture on a Wayland desktop: the real morvik-input serve with the Wayland
// backend forced, on a private headless sway showing our painter client's
// pictures. Shots and settle work as on X11, and a still screen costs nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/shot_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/temporary_directory.h"
#include "tests/wayland/painter_session.h"
#include "tests/wayland/sway_suite.h"

namespace {

using namespace std::chrono_literals;

// The painter's quarters (red, green, blue, white) as they fall on a picture
// of any size: the pixels off them, farther than margin from the lines
// between them, where JPEG and scaling mix neighbours.
size_t pixels_off_quads(const Picture& picture, int margin) {
    size_t off = 0;
    for (int y = 0; y < picture.height; ++y) {
        if (std::abs(y - picture.height / 2) < margin) continue;
        for (int x = 0; x < picture.width; ++x) {
            if (std::abs(x - picture.width / 2) < margin) continue;
            bool right = x >= picture.width / 2, bottom = y >= picture.height / 2;
            static constexpr int quarters[2][2][3] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};
            const int* expected = quarters[bottom][right];
            const uint8_t* p = picture.at(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] - expected[c]) > 40) {
                    ++off;
                    break;
                }
        }
    }
    return off;
}

bool all_near(const Picture& picture, int red, int green, int blue) {
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.at(x, y);
            if (std::abs(p[0] - red) > 12 || std::abs(p[1] - green) > 12 || std::abs(p[2] - blue) > 12) return false;
        }
    return true;
}

size_t lines_with(const std::string& text, const std::string& a, const std::string& b = "") {
    size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) ++count;
    return count;
}


// morvik-input serve on the server, its standard error (the capture's frame
// lines and libwayland's protocol trace) kept in a file.
class TracedServe {
public:
    explicit TracedServe(const SwayServer& server)
        : folder_("morvik-wayland-serve"), trace_(folder_.path() / "trace"),
          serve_({"/bin/sh", "-c", "exec \"$0\" serve 2>\"$1\"", MORVIK_INPUT, trace_.string()},
                 environment(server)) {}

    // The decoded shot of the whole display, or the failure.
    std::optional<Picture> shot(int32_t width, int32_t height, std::string& error) {
        std::string id = std::to_string(++requests_);
        std::string reply = request(id + " shot " + std::to_string(width) + " " + std::to_string(height) + " 0.9");
        std::optional<std::vector<uint8_t>> jpeg = shot_bytes(reply, id);
        if (!jpeg) {
            error = reply.substr(0, 200);
            return std::nullopt;
        }
        std::optional<Picture> picture = decode_jpeg(*jpeg);
        if (!picture) error = "the shot is no JPEG";
        return picture;
    }
    int32_t settle(int32_t min, int32_t calm, int32_t max) {
        std::string id = std::to_string(++requests_);
        std::string reply = request(id + " settle " + std::to_string(min) + " " + std::to_string(calm) + " " +
                                    std::to_string(max));
        if (reply.rfind(id + " ok ", 0) != 0) {
            ADD_FAILURE() << reply;
            return -2;
        }
        return std::atoi(reply.c_str() + id.size() + 4);
    }
    // What the capture traced while what ran.
    std::string trace_during(const std::function<void()>& what) {
        size_t before = file_text(trace_).size();
        what();
        return file_text(trace_).substr(before);
    }

private:
    static std::vector<std::string> environment(const SwayServer& server) {
        std::vector<std::string> environment = server.client_environment();
        environment.push_back("MORVIK_INPUT_BACKEND=wayland");
        environment.push_back("MORVIK_CAPTURE_DEBUG=1");
        environment.push_back("WAYLAND_DEBUG=client");
        return environment;
    }
    std::string request(const std::string& line) {
        serve_.write_line(line);
        std::optional<std::string> reply = serve_.read_line(std::chrono::seconds(20));
        return reply ? *reply : "(no reply)";
    }

    TemporaryDirectory folder_;
    std::filesystem::path trace_;
    ChildProcess serve_;
    int requests_ = 0;
};

class WaylandCapture : public wayland_test::SwaySuite<WaylandCapture> {
protected:
    void SetUp() override {
        SwaySuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        server().wait_until_no_window(wayland_test::painter_app_id);
        // Composed with the rest of the output: the compositor knows when
        // nothing changed, and copies nothing then.
        painter.emplace(server(), "tiled");
        ASSERT_EQ(painter->width, server().options().width);
        ASSERT_EQ(painter->height, server().options().height);
        capture.emplace(server());
    }

    std::optional<wayland_test::PainterSession> painter;
    std::optional<TracedServe> capture;
};

TEST_F(WaylandCapture, ShotsShowThePaintersPictureAtTheSizeAskedFor) {
    int w = painter->width, h = painter->height;
    // The output's own size, smaller (scaled down as the frames come) and
    // larger (scaled up from the output's size when the shot is taken).
    for (auto [width, height] : {std::pair{w, h}, std::pair{w / 2, h / 3}, std::pair{w * 3 / 2, h * 3 / 2}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::string error;
        std::optional<Picture> picture = capture->shot(width, height, error);
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(picture->width, width);
        EXPECT_EQ(picture->height, height);
        EXPECT_EQ(pixels_off_quads(*picture, 12), 0u);
    }
}

TEST_F(WaylandCapture, AShotAfterAChangeShowsIt) {
    std::string error;
    ASSERT_TRUE(capture->shot(320, 180, error)) << error;
    painter->paint("solid 2050c8");
    // The frame follows the compositor's showing it within a frame interval or two.
    std::optional<Picture> picture;
    for (int i = 0; i < 20 && !(picture && all_near(*picture, 0x20, 0x50, 0xc8)); ++i) {
        std::this_thread::sleep_for(25ms);
        picture = capture->shot(320, 180, error);
        ASSERT_TRUE(picture) << error;
    }
    EXPECT_TRUE(all_near(*picture, 0x20, 0x50, 0xc8)) << "the shot never showed the new colour";
}

TEST_F(WaylandCapture, SettleEndsSoonOnACalmScreenAndWaitsOutAChange) {
    std::string error;
    ASSERT_TRUE(capture->shot(320, 180, error)) << error;
    std::this_thread::sleep_for(400ms);
    int32_t calm = capture->settle(100, 250, 3000);
    EXPECT_GE(calm, 100);
    EXPECT_LT(calm, 1000) << "a still screen did not count as calm";

    painter->paint("solid c82050");
    // The change's frame comes within the first 100 ms, a frame interval or
    // two after the compositor showed it; then 300 ms of calm.
    int32_t after_change = capture->settle(100, 300, 3000);
    EXPECT_GE(after_change, 300) << "the change was not seen";
    EXPECT_LT(after_change, 1500);
}

TEST_F(WaylandCapture, SettleWaitsUntilItsLimitWhileTheScreenKeepsChanging) {
    std::string error;
    ASSERT_TRUE(capture->shot(320, 180, error)) << error;
    std::atomic<bool> painting{true};
    std::thread busy([&] {
        for (int i = 0; painting; ++i) {
            painter->paint(i % 2 ? "solid 103070" : "solid e0d0b0");
            std::this_thread::sleep_for(40ms);
        }
    });
    int32_t waited = capture->settle(100, 250, 1500);
    painting = false;
    busy.join();
    EXPECT_GE(waited, 1500);
    EXPECT_LT(waited, 2500);
}

TEST_F(WaylandCapture, AStillScreenCostsNoCopyAndNoFrame) {
    std::string error;
    ASSERT_TRUE(capture->shot(320, 180, error)) << error;
    // What the compositor had to show of the painter's start is out by now.
    std::this_thread::sleep_for(300ms);

    std::string still = capture->trace_during([] { std::this_thread::sleep_for(1500ms); });
    EXPECT_EQ(lines_with(still, "[capture]"), 0u) << still;
    EXPECT_EQ(lines_with(still, "zwlr_screencopy_frame_v1", ".ready("), 0u) << still;

    // The same trace shows the copy and the frame of a change.
    std::string changed = capture->trace_during([&] {
        painter->paint("solid 40a040");
        std::this_thread::sleep_for(300ms);
    });
    EXPECT_GE(lines_with(changed, "[capture]"), 1u);
    EXPECT_GE(lines_with(changed, "zwlr_screencopy_frame_v1", ".ready("), 1u);
}

// A server of its own, since the test ends it.
class WaylandCaptureCompositorGone : public wayland_test::SwaySuite<WaylandCaptureCompositorGone> {};

TEST_F(WaylandCaptureCompositorGone, TheStreamStopsWithTheCompositorAndShotsSayWhy) {
    std::optional<TracedServe> capture(std::in_place, server());
    std::string error;
    ASSERT_TRUE(capture->shot(320, 180, error)) << error;
    ASSERT_GE(capture->settle(0, 0, 100), 0);
    server().stop();
    // Once the stream has told the capture side that it stopped, there is no
    // stream to settle on.
    int32_t settled = 0;
    for (int i = 0; i < 100 && settled != -1; ++i) {
        std::this_thread::sleep_for(20ms);
        settled = capture->settle(0, 0, 0);
    }
    EXPECT_EQ(settled, -1) << "the stream's stop did not reach the capture side";
    EXPECT_FALSE(capture->shot(320, 180, error));
    EXPECT_NE(error.find("compositeur Wayland"), std::string::npos) << error;
}

}  // namespace
