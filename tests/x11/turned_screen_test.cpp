// A screen turned or mirrored with RandR (xrandr -o, -x, -y), on Xephyr: Xvfb
// has no rotation or reflection at all, whatever its size (its one CRTC
// offers only "normal", and xrandr --rotate, --reflect and --transform are
// refused). The X server turns the picture itself, so its root is the
// turned screen; the tool must keep to that root for info, the pointer,
// clicks and shots. One serve process, started before the first turn,
// follows every change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/shot_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"
#include "tests/x11/capture_serve.h"
#include "tests/x11/recorder_session.h"
#include "tests/x11/x_probe.h"

namespace {

using x11_test::Recorded;

constexpr int screen_w = 1280, screen_h = 720;

struct Turn {
    std::string name;
    std::vector<std::string> xrandr;  // the arguments that turn it so from any turn (-o drops the mirroring it does not name)
    bool quarter;                     // width and height trade places
};

void PrintTo(const Turn& turn, std::ostream* out) { *out << turn.name; }

std::string turn_name(const testing::TestParamInfo<Turn>& info) { return info.param.name; }

const std::vector<Turn>& every_turn() {
    static const std::vector<Turn> turns{
        {"normal", {"-o", "normal"}, false},
        {"left", {"-o", "left"}, true},
        {"inverted", {"-o", "inverted"}, false},
        {"right", {"-o", "right"}, true},
        {"mirrored_x", {"-o", "normal", "-x"}, false},
        {"mirrored_y", {"-o", "normal", "-y"}, false},
        {"left_mirrored_x", {"-o", "left", "-x"}, true},
        {"right_mirrored_y", {"-o", "right", "-y"}, true},
    };
    return turns;
}

class TurnedScreen : public testing::TestWithParam<Turn> {
public:
    static void SetUpTestSuite() {
        server_ = std::make_unique<XephyrServer>(screen_w, screen_h);
        serve_ = std::make_unique<x11_test::TracedServe>(server_->display());
    }
    static void TearDownTestSuite() {
        serve_.reset();
        server_.reset();
    }

protected:
    void SetUp() override {
        std::vector<std::string> command{"xrandr"};
        command.insert(command.end(), GetParam().xrandr.begin(), GetParam().xrandr.end());
        Outcome turned = run(command, environment_with_display(server_->display()));
        ASSERT_EQ(turned.exit_status, 0) << turned.err;
        width = GetParam().quarter ? screen_h : screen_w;
        height = GetParam().quarter ? screen_w : screen_h;
    }

    Outcome tool(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command{MORVIK_INPUT};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run(command, environment_with_display(server_->display()));
    }
    std::string request(const std::string& words) {
        return serve_->request(std::to_string(++requests_) + " " + words);
    }
    std::string ok(const std::string& payload = "") const { return std::to_string(requests_) + " ok " + payload; }

    static inline std::unique_ptr<XephyrServer> server_;
    static inline std::unique_ptr<x11_test::TracedServe> serve_;
    static inline int requests_ = 0;
    int width = 0, height = 0;
};

TEST_P(TurnedScreen, InfoReportsTheTurnedSizeToAFreshProcessAndToARunningOne) {
    std::string info = R"({"width":)" + std::to_string(width) + R"(,"height":)" + std::to_string(height) +
                       R"(,"accessibility":true,"screen":true,"serve":true})";
    EXPECT_EQ(tool({"info"}).out, info + "\n");
    std::string reply = request("info");
    EXPECT_EQ(reply, ok(info));
}

TEST_P(TurnedScreen, AClickArrivesWhereItWasAskedForAndCursorSaysSo) {
    x11_test::XProbe probe(server_->display());
    x11_test::RecorderSession recorder(server_->display(), 0, 0, width, height);
    recorder.events_so_far(probe);
    // Off the middle on both axes and off every diagonal: a point that no
    // turn maps onto itself.
    int x = width / 4 + 17, y = height * 3 / 4 + 11;
    std::string reply = request("click " + std::to_string(x) + " " + std::to_string(y) + " left 1 -");
    ASSERT_EQ(reply, ok());
    std::vector<std::string> lines;
    for (const Recorded& event : recorder.events_so_far(probe))
        lines.push_back(event.kind + " " + event.fields.at("root"));
    std::string at = std::to_string(x) + "," + std::to_string(y);
    EXPECT_EQ(lines, (std::vector<std::string>{"motion " + at, "press " + at, "release " + at}));
    EXPECT_EQ(probe.pointer_in_root(), std::make_pair(x, y));
    EXPECT_EQ(tool({"cursor"}).out, std::to_string(x) + " " + std::to_string(y) + "\n");
}

TEST_P(TurnedScreen, AShotShowsThePaintedPictureAsGetImageReadsIt) {
    std::string reply = request("move 2 2");
    ASSERT_EQ(reply, ok());
    x11_test::CapturePainter painter(server_->display());
    reply = request("settle 100 200 2000");
    std::optional<Picture> picture = x11_test::shot(*serve_, std::to_string(++requests_), width, height);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, width);
    ASSERT_EQ(picture->height, height);
    EXPECT_EQ(differences(*picture, grid_places(8, 1), quads_at, 24), "");
    Picture root = x11_test::root_image(server_->display());
    EXPECT_EQ(root.width, width);
    EXPECT_EQ(differences(*picture, grid_places(8, 1), [&](Place place) { return colour_at(root, place); }, 24), "");
}

INSTANTIATE_TEST_SUITE_P(Turns, TurnedScreen, testing::ValuesIn(every_turn()), turn_name);

}  // namespace
