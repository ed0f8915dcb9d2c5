// The capture stream follows the main monitor as input does: a primary
// monitor declared, moved and resized with xrandr while a serve session runs,
// over our painter's four quarters (red, green / blue, white), and one moved
// off the screen, where shots must fail rather than show an old picture.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/shot_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"
#include "tests/x11/capture_serve.h"
#include "tests/x11/x_probe.h"

namespace {

using x11_test::shot;

struct Colour {
    int red, green, blue;
};
constexpr Colour red{255, 0, 0}, white{255, 255, 255}, blue{0, 0, 255};

bool near(const Picture& picture, int x, int y, Colour colour) {
    const uint8_t* rgb = picture.at(x, y);
    return std::abs(rgb[0] - colour.red) <= 10 && std::abs(rgb[1] - colour.green) <= 10 &&
           std::abs(rgb[2] - colour.blue) <= 10;
}

// Near the corners and at the middle of the picture. The pointer is kept a
// little away from those places: its picture is in the shots.
bool all_of_it(const Picture& picture, Colour colour) {
    int w = picture.width, h = picture.height;
    for (auto [x, y] : {std::pair{20, 20}, {w - 21, 20}, {20, h - 21}, {w - 21, h - 21}, {w / 2, h / 2}})
        if (!near(picture, x, y, colour)) return false;
    return true;
}

class X11CaptureMainMonitor : public testing::Test {
protected:
    void xrandr(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xrandr"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Outcome outcome = run(command, environment_with_display(server.display()));
        ASSERT_EQ(outcome.exit_status, 0) << outcome.out << outcome.err;
    }

    // The primary monitor at that root geometry. A second --setmonitor of the
    // same name fails (BadValue), so the monitor is deleted and declared again.
    void set_primary(int width, int height, int x, int y) {
        if (declared) xrandr({"--delmonitor", "MORVIK-MAIN"});
        std::string geometry = std::to_string(width) + "/" + std::to_string(width / 4) + "x" + std::to_string(height) +
                               "/" + std::to_string(height / 4) + "+" + std::to_string(x) + "+" + std::to_string(y);
        xrandr({"--setmonitor", "*MORVIK-MAIN", geometry, "none"});
        declared = true;
    }

    // Shots until one shows colour all over, for up to two seconds (a frame
    // interval or two after the change); whether one did.
    bool soon_shows(Colour colour, int width, int height) {
        for (int i = 0; i < 40; ++i) {
            std::optional<Picture> picture = shot(serve, std::to_string(next_id++), width, height);
            if (!picture) return false;
            EXPECT_EQ(picture->width, width);
            EXPECT_EQ(picture->height, height);
            if (all_of_it(*picture, colour)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Where a move to (x, y) of the main display puts the pointer on the root;
    // the pointer stays off the next monitor's picture.
    std::pair<int, int> moved_to(int x, int y) {
        std::string id = std::to_string(next_id++);
        EXPECT_EQ(serve.request(id + " move " + std::to_string(x) + " " + std::to_string(y)), id + " ok ");
        return probe.pointer_in_root();
    }

    XvfbServer server;
    x11_test::XProbe probe{server.display()};
    x11_test::CapturePainter painter{server.display()};
    x11_test::TracedServe serve{server.display()};
    int next_id = 1;
    bool declared = false;
};

TEST_F(X11CaptureMainMonitor, ShotsFollowTheMonitorWhenItMovesOrChangesSize) {
    set_primary(640, 512, 0, 0);
    ASSERT_TRUE(soon_shows(red, 640, 512));
    EXPECT_EQ(moved_to(320, 256), std::pair(320, 256));

    // Moved, with no pixel changed and the pointer still: a new frame all the same.
    set_primary(640, 512, 640, 512);
    EXPECT_TRUE(soon_shows(white, 640, 512));
    EXPECT_EQ(moved_to(320, 256), std::pair(960, 768));

    // Smaller, over the blue quarter: shots keep their size, scaled up.
    set_primary(320, 256, 100, 600);
    EXPECT_TRUE(soon_shows(blue, 640, 512));
    EXPECT_EQ(moved_to(160, 128), std::pair(260, 728));
    std::string id = std::to_string(next_id++);
    EXPECT_EQ(serve.request(id + " info"),
              id + R"( ok {"width":320,"height":256,"accessibility":true,"screen":true,"serve":true})");
}

TEST_F(X11CaptureMainMonitor, AMonitorOffTheScreenStopsTheStreamWithAnErrorUntilItComesBack) {
    set_primary(640, 512, 0, 0);
    ASSERT_TRUE(soon_shows(red, 640, 512));

    // Off the root: the pictures cannot be read. After a few frame intervals
    // the stream stops; the shots until then may still carry the last frame.
    set_primary(640, 512, 2000, 2000);
    std::string reply;
    for (int i = 0; i < 40; ++i) {
        std::string id = std::to_string(next_id++);
        reply = serve.request(id + " shot 640 512");
        if (reply.rfind(id + " ok ", 0) != 0) {
            EXPECT_EQ(reply, id + " err X : lecture de l'écran impossible");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(reply.find(" err "), std::string::npos) << reply.substr(0, 80);
    EXPECT_EQ(x11_test::settle_until_stopped(serve, "90"), "90 ok -1");
    // Each further shot tries a new stream, which fails the same way.
    EXPECT_EQ(serve.request("91 shot 640 512").substr(0, 100), "91 err X : lecture de l'écran impossible");

    set_primary(640, 512, 640, 512);
    EXPECT_TRUE(soon_shows(white, 640, 512));
}

}  // namespace
