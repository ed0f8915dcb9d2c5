// Turned and scaled outputs on a headless sway: the real morvik-input works in
// the output's logical space, as clients see it and as info reports it, for
// every transform, at scale 1 and 2. Clicks are checked against where wev
// says they came, shots against our painter's picture and against grim. One
// serve process, started before the first turn, follows every change.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/shot_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/temporary_directory.h"
#include "tests/wayland/painter_session.h"
#include "tests/wayland/sway_suite.h"
#include "tests/wayland/wev_session.h"

namespace {

using namespace std::chrono_literals;
using wayland_test::count_state;
using wayland_test::field;
using wayland_test::named;
using wayland_test::position;
using wayland_test::WevEvent;

struct Turn {
    std::string transform;  // as swaymsg writes it
    int scale;
};

void PrintTo(const Turn& turn, std::ostream* out) { *out << turn.transform << " at scale " << turn.scale; }

std::string turn_name(const testing::TestParamInfo<Turn>& info) {
    std::string name = info.param.transform + "_scale_" + std::to_string(info.param.scale);
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

std::vector<Turn> every_turn() {
    std::vector<Turn> turns;
    for (int scale : {1, 2})
        for (const char* transform :
             {"normal", "90", "180", "270", "flipped", "flipped-90", "flipped-180", "flipped-270"})
            turns.push_back({transform, scale});
    return turns;
}

bool quarter_turned(const std::string& transform) { return transform.find("90") != std::string::npos ||
                                                           transform.find("270") != std::string::npos; }

// The output's size in the desktop's points once turned and scaled.
std::pair<int, int> logical_size(const SwayServer& server, const Turn& turn) {
    int width = server.options().width, height = server.options().height;
    if (quarter_turned(turn.transform)) std::swap(width, height);
    return {width / turn.scale, height / turn.scale};
}

std::string info_line(std::pair<int, int> size) {
    return R"({"width":)" + std::to_string(size.first) + R"(,"height":)" + std::to_string(size.second) +
           R"(,"accessibility":true,"screen":true,"serve":true})";
}

// Off the top left corner, where the pointer waits during shots.
std::string differences(const Picture& picture, const std::function<Rgb(Place)>& expected) {
    return differences(picture, grid_places(10, 2), expected, 40);
}

// Where the pointer was, as the client was last told, when its press number
// nth (from 1) came.
std::pair<double, double> where_pressed(const std::vector<WevEvent>& events, size_t nth) {
    std::pair<double, double> at{-1, -1};
    size_t presses = 0;
    for (const WevEvent& event : events) {
        if (event.name == "button" && field(event, "state") == "1" && ++presses == nth) return at;
        if (event.interface == "wl_pointer" && (event.name == "motion" || event.name == "enter")) at = position(event);
    }
    return {-1, -1};
}

class TurnedOutput : public wayland_test::SwaySuite<TurnedOutput>, public testing::WithParamInterface<Turn> {
public:
    static void SetUpTestSuite() {
        SwaySuite::SetUpTestSuite();
        if (started()) serve_ = std::make_unique<ChildProcess>(std::vector<std::string>{MORVIK_INPUT, "serve"},
                                                                      environment());
    }
    static void TearDownTestSuite() {
        if (serve_) serve_->finish(std::chrono::seconds(5));
        serve_.reset();
        SwaySuite::TearDownTestSuite();
    }

protected:
    static std::vector<std::string> environment() {
        std::vector<std::string> environment = server().client_environment();
        environment.push_back("MORVIK_INPUT_BACKEND=wayland");
        return environment;
    }
    void SetUp() override {
        SwaySuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(serve_);
        server().wait_until_no_window();
        server().message({"output", "HEADLESS-1", "transform", GetParam().transform, "scale",
                          std::to_string(GetParam().scale)});
    }

    std::string request(const std::string& line) {
        serve_->write_line(std::to_string(++requests_) + " " + line);
        return serve_->read_line(20s).value_or("(no reply)");
    }
    std::string ok(const std::string& payload = "") { return std::to_string(requests_) + " ok " + payload; }

    std::optional<Picture> shot(std::pair<int, int> size, std::string& error) {
        std::string reply = request("shot " + std::to_string(size.first) + " " + std::to_string(size.second) + " 0.9");
        std::optional<std::vector<uint8_t>> jpeg = shot_bytes(reply, std::to_string(requests_));
        if (!jpeg) {
            error = reply.substr(0, 200);
            return std::nullopt;
        }
        return decode_jpeg(*jpeg);
    }

    static inline std::unique_ptr<ChildProcess> serve_;
    static inline int requests_ = 0;
};

TEST_P(TurnedOutput, InfoReportsTheLogicalSizeToAFreshProcessAndToARunningOne) {
    std::pair<int, int> size = logical_size(server(), GetParam());
    Outcome fresh = run({MORVIK_INPUT, "info"}, environment(), {}, 20s);
    EXPECT_EQ(fresh.out, info_line(size) + "\n") << fresh.err;
    std::string reply = request("info");
    EXPECT_EQ(reply, ok(info_line(size)));
}

TEST_P(TurnedOutput, AClickArrivesWhereItWasAskedFor) {
    std::pair<int, int> size = logical_size(server(), GetParam());
    // Off the middle on both axes and off every diagonal: a point that no
    // transform maps onto itself.
    int x = size.first / 4 + 17, y = size.second * 3 / 4 + 11;
    wayland_test::WevSession wev(server());
    std::string reply = request("click " + std::to_string(x) + " " + std::to_string(y) + " left 1 -");
    ASSERT_EQ(reply, ok());
    std::vector<WevEvent> events =
        wev.read_until([](const std::vector<WevEvent>& seen) { return count_state(seen, "button", "0") >= 1; });
    ASSERT_EQ(count_state(events, "button", "1"), 1u);
    EXPECT_EQ(where_pressed(events, 1), (std::pair<double, double>{x, y}));
    reply = request("cursor");
    EXPECT_EQ(reply, ok(std::to_string(x) + " " + std::to_string(y)));
}

TEST_P(TurnedOutput, AShotShowsWhatClientsShowAsGrimDoes) {
    std::pair<int, int> size = logical_size(server(), GetParam());
    std::string reply = request("move 2 2");
    ASSERT_EQ(reply, ok());
    wayland_test::PainterSession painter(server(), "tiled");
    ASSERT_EQ(painter.width, size.first);
    ASSERT_EQ(painter.height, size.second);
    // The frame of a picture follows its showing within a frame interval or two.
    std::string error;
    auto shot_showing = [&](const std::function<Rgb(Place)>& expected) {
        std::optional<Picture> picture;
        for (int i = 0; i < 40 && !(picture && differences(*picture, expected).empty()); ++i) {
            if (i > 0) std::this_thread::sleep_for(25ms);
            picture = shot(size, error);
            if (!picture) break;
        }
        return picture;
    };
    // A plain colour first, which no frame from before the turn shows: the
    // quarters after it are of a frame of the turned output.
    painter.paint("solid 20c040");
    std::optional<Picture> plain = shot_showing([](Place) { return Rgb{0x20, 0xc0, 0x40}; });
    ASSERT_TRUE(plain) << error;
    ASSERT_EQ(differences(*plain, [](Place) { return Rgb{0x20, 0xc0, 0x40}; }), "");
    painter.paint("quads");
    std::optional<Picture> ours = shot_showing(quads_at);
    ASSERT_TRUE(ours) << error;
    ASSERT_EQ(ours->width, size.first);
    ASSERT_EQ(ours->height, size.second);
    EXPECT_EQ(differences(*ours, quads_at), "");

    TemporaryDirectory folder("morvik-grim");
    std::string file = (folder.path() / "output.ppm").string();
    Outcome grim = run({"grim", "-t", "ppm", file}, server().client_environment(), {}, 20s);
    ASSERT_EQ(grim.exit_status, 0) << grim.err;
    std::optional<Picture> theirs = decode_ppm(file_text(file));
    ASSERT_TRUE(theirs);
    EXPECT_EQ(differences(*ours, [&](Place place) { return colour_at(*theirs, place); }), "");
}

INSTANTIATE_TEST_SUITE_P(Transforms, TurnedOutput, testing::ValuesIn(every_turn()), turn_name);

// A server of its own: the test turns its output in the middle of a command.
class OutputTurnedMidCommand : public wayland_test::SwaySuite<OutputTurnedMidCommand> {};

TEST_F(OutputTurnedMidCommand, ADragFailsClearlyLetsGoAndTheNextCommandTakesTheNewLayout) {
    std::vector<std::string> environment = server().client_environment();
    environment.push_back("MORVIK_INPUT_BACKEND=wayland");
    wayland_test::WevSession wev(server());
    ChildProcess serve({MORVIK_INPUT, "serve"}, environment);
    // 24 segments of 8 steps, 20 ms apart: about 4 s of moves.
    std::string path;
    for (int i = 0; i <= 24; ++i) path += " " + std::to_string(100 + 20 * i) + "," + std::to_string(100 + 10 * (i % 2));
    serve.write_line("1 drag -" + path);
    std::this_thread::sleep_for(800ms);
    server().message({"output", "HEADLESS-1", "transform", "90"});
    EXPECT_EQ(serve.read_line(20s).value_or("(no reply)"),
              "1 err Les écrans ont changé (rotation, taille ou position) pendant la commande : elle est interrompue.");
    // The button goes up: the client sees its release, or (while the
    // compositor turns the output) its window left, which lets go of it too.
    auto let_go = [](const std::vector<WevEvent>& seen) {
        return count_state(seen, "button", "0") >= 1 || !named(seen, "wl_pointer", "leave").empty();
    };
    std::vector<WevEvent> events = wev.read_until(let_go);
    EXPECT_EQ(count_state(events, "button", "1"), 1u);
    EXPECT_TRUE(let_go(events)) << "the button stayed down";

    // A click in the turned layout (720 x 1280), at a point that only it has:
    // nothing is held any more.
    serve.write_line("2 click 600 1100 left 1 -");
    EXPECT_EQ(serve.read_line(20s).value_or("(no reply)"), "2 ok ");
    events = wev.read_until([](const std::vector<WevEvent>& seen) { return count_state(seen, "button", "1") >= 2; });
    ASSERT_EQ(count_state(events, "button", "1"), 2u);
    EXPECT_EQ(where_pressed(events, 2), (std::pair<double, double>{600, 1100}));
    EXPECT_EQ(serve.finish(), 0) << serve.err();
}

}  // namespace
