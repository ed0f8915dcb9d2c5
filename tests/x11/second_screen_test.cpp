// The second screen of a display (DISPLAY=:N.1 on an Xvfb of two screens):
// the tool reads and drives the screen that the display names, never the
// other one, and fails clearly where the pointer is on the other one and the
// command would act where it is. Our recorder on each screen says what came.
#include <gtest/gtest.h>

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
using x11_test::RecorderSession;

// The sizes differ, so a reported width and height tell which screen was read: 1024 by 768 can
// only be the second.
constexpr int first_w = 1280, first_h = 800, second_w = 1024, second_h = 768;

// Both messages are compared with the whole of the tool's stderr, so the final newline and every
// accent count.
const std::string unknown_position =
    "position du pointeur inconnue : ce bureau ne la donne pas, déplacez d'abord le pointeur (move)\n";
const std::string pointer_elsewhere =
    "X : le pointeur est sur un autre écran que celui de DISPLAY, déplacez-le d'abord (move)\n";

// Each test gets a server of its own with two screens. Members are built in the order they are
// declared: the display names need the running server and the probes need the names, so keep that
// order. Destruction runs backwards, and the probes go before the server.
class SecondScreen : public testing::Test {
protected:
    // Runs the tool to its end with DISPLAY naming the second screen, whatever screen the pointer
    // is on. The backend is set in the environment, so the choice does not depend on the desktop
    // running the tests.
    Outcome tool(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command{MORVIK_INPUT};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = environment_with_display(second);
        environment.push_back("MORVIK_INPUT_BACKEND=x11");
        return run(command, environment);
    }

    XvfbServer server{-1, {"-screen", "0", std::to_string(first_w) + "x" + std::to_string(first_h) + "x24", "-screen",
                           "1", std::to_string(second_w) + "x" + std::to_string(second_h) + "x24"}};
    std::string first = server.display() + ".0";
    std::string second = server.display() + ".1";
    x11_test::XProbe probe_first{first};
    x11_test::XProbe probe_second{second};
};

TEST_F(SecondScreen, InfoMovesAndClicksAreOfTheNamedScreenAndTakeThePointerThere) {
    RecorderSession on_first(first, 0, 0, first_w, first_h);
    RecorderSession on_second(second, 0, 0, second_w, second_h);
    // These reads throw away what start-up caused, and the one after the warp drops the warp's own
    // motion. Without them the exact list and the check for silence below would see events the
    // tool did not make.
    on_first.events_so_far(probe_first);
    on_second.events_so_far(probe_second);
    probe_first.warp_pointer(300, 200);
    on_first.events_so_far(probe_first);
    ASSERT_FALSE(probe_second.pointer_on_screen());

    EXPECT_EQ(tool({"info"}).out, R"({"width":1024,"height":768,"accessibility":true,"screen":true,"serve":true})"
                                  "\n");
    // A point that the first screen has and the second does not clamp.
    Outcome moved = tool({"move", "900", "700"});
    ASSERT_EQ(moved.exit_status, 0) << moved.err;
    EXPECT_TRUE(probe_second.pointer_on_screen());
    EXPECT_EQ(probe_second.pointer_in_root(), std::make_pair(900, 700));
    EXPECT_EQ(tool({"cursor"}).out, "900 700\n");
    // The click names its point, so it first moves there: one motion to 500,400, then press and
    // release at that place. Info and cursor must add nothing to the list.
    ASSERT_EQ(tool({"click", "500", "400", "left", "1", "-"}).exit_status, 0);

    std::vector<Recorded> seen = on_second.events_so_far(probe_second);
    std::vector<std::string> lines;
    for (const Recorded& event : seen) lines.push_back(event.kind + " " + event.fields.at("root"));
    EXPECT_EQ(lines, (std::vector<std::string>{"motion 900,700", "motion 500,400", "press 500,400", "release 500,400"}));
    for (const Recorded& event : on_first.events_so_far(probe_first))
        ADD_FAILURE() << "the first screen got " << event.kind << " at " << event.fields.at("root");
}

TEST_F(SecondScreen, WhereThePointerIsOnTheOtherScreenCommandsThatActThereFailAndPostNothing) {
    RecorderSession on_first(first, 0, 0, first_w, first_h);
    probe_first.warp_pointer(300, 200);
    on_first.events_so_far(probe_first);
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    // A dash in place of a coordinate means where the pointer is, and mouse down takes no point at
    // all. The scroll also holds ctrl and expects the other message.
    for (const Case& c : {Case{{"cursor"}, unknown_position}, Case{{"click", "-", "-", "left", "1", "-"}, unknown_position},
                          Case{{"mouse", "down", "left"}, unknown_position},
                          Case{{"scroll", "-", "-", "down", "2", "ctrl"}, pointer_elsewhere}}) {
        Outcome outcome = tool(c.arguments);
        EXPECT_EQ(outcome.exit_status, 1) << c.arguments[0];
        EXPECT_EQ(outcome.err, c.err) << c.arguments[0];
    }
    EXPECT_FALSE(probe_second.pointer_on_screen());
    EXPECT_EQ(probe_first.pointer_in_root(), std::make_pair(300, 200));
    // The scroll that fails must not leave its ctrl key held down.
    EXPECT_FALSE(probe_first.any_key_down());
    for (const Recorded& event : on_first.events_so_far(probe_first))
        ADD_FAILURE() << "the first screen got " << event.kind;
}

TEST_F(SecondScreen, ShotsShowTheNamedScreenWithThePointerOnlyWhereItIs) {
    x11_test::CapturePainter painter_first(first);
    // A plain colour here, unlike the quarters on the second screen, makes a shot of the wrong
    // screen fail the comparison.
    painter_first.paint("solid 102030");
    x11_test::CapturePainter painter_second(second);
    probe_second.warp_pointer(2, 2);
    x11_test::TracedServe serve(second);
    std::optional<Picture> picture = x11_test::shot(serve, "1", second_w, second_h);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, second_w);
    Picture root = x11_test::root_image(second);
    EXPECT_EQ(differences(*picture, grid_places(8, 1), quads_at, 24), "");
    EXPECT_EQ(differences(*picture, grid_places(8, 1), [&](Place place) { return colour_at(root, place); }, 24), "");

    // The pointer on the first screen is at no place of the second: the
    // shot shows it nowhere, while at the same place on the second it shows.
    painter_second.paint("solid ffffff");
    // On white, a pixel whose first channel is under 128 can only be the pointer. The box from
    // 500,600 to 529,629 holds the warp target 510,610. A shot without a picture also gives false.
    auto pointer_drawn = [&](const std::string& id) {
        std::optional<Picture> shown = x11_test::shot(serve, id, second_w, second_h);
        if (!shown) return false;
        for (int y = 600; y < 630; ++y)
            for (int x = 500; x < 530; ++x)
                if (shown->at(x, y)[0] < 128) return true;
        return false;
    };
    probe_first.warp_pointer(510, 610);
    serve.request("2 settle 100 200 2000");
    EXPECT_FALSE(pointer_drawn("3")) << "the pointer of the other screen was drawn";
    // Same coordinates, other screen: finding the pointer now proves that the box and the
    // threshold can detect it.
    probe_second.warp_pointer(510, 610);
    serve.request("4 settle 100 200 2000");
    EXPECT_TRUE(pointer_drawn("5"));
}

}  // namespace
