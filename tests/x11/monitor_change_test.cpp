// A serve session keeps the monitor layout between commands. A layout changed
// with xrandr in the middle of the session must be the one that the next
// command uses: the moves reach a real X client at the new main monitor's
// place, and info and cursor tell its size.
#include <ostream>
#include <string>
#include <vector>

#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {
namespace {

using XrandrRuns = std::vector<std::vector<std::string>>;

struct Area {
    int x, y, width, height;  // in root pixels
};

struct LayoutChange {
    std::string name;
    XrandrRuns before;  // before the session starts
    Area main_before;
    XrandrRuns change;  // while it runs
    Area main_after;
};

void PrintTo(const LayoutChange& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> declare_primary{"--setmonitor", "*MORVIK-MAIN", "400/100x300/75+100+50", "none"};
const std::vector<std::string> declare_side{"--setmonitor", "MORVIK-SIDE", "200/50x200/50+600+600", "none"};
// The server's whole screen is 1280 x 1024, one output named screen.
constexpr Area whole_screen{0, 0, 1280, 1024};
constexpr Area declared_primary{100, 50, 400, 300};
constexpr Area declared_side{600, 600, 200, 200};

class LayoutChangeInSession : public X11DesktopTest, public ::testing::WithParamInterface<LayoutChange> {
protected:
    void xrandr(const XrandrRuns& runs) {
        for (const std::vector<std::string>& arguments : runs) {
            std::vector<std::string> command{"xrandr"};
            command.insert(command.end(), arguments.begin(), arguments.end());
            Outcome outcome = run(command, environment_with_display(server.display()));
            ASSERT_EQ(outcome.exit_status, 0) << outcome.out << outcome.err;
        }
    }

    std::string request(const std::string& line) {
        std::string id = std::to_string(next_id++);
        serve.write_line(id + " " + line);
        std::optional<std::string> reply = serve.read_line();
        if (!reply) return "(no reply)";
        // Without its id, so that the expectations read as replies.
        return reply->rfind(id + " ", 0) == 0 ? reply->substr(id.size() + 1) : *reply;
    }

    // Where the recorder saw the pointer arrive with the last motion since the
    // previous call, as root x,y.
    std::string last_motion_root() {
        std::vector<Recorded> motions = only(recorder.events_so_far(probe), "motion");
        return motions.empty() ? "(no motion)" : motions.back().fields.at("root");
    }

    static std::string root_at(const Area& main, int x, int y) {
        return std::to_string(main.x + x) + "," + std::to_string(main.y + y);
    }
    static std::string info_of(const Area& main) {
        return R"(ok {"width":)" + std::to_string(main.width) + R"(,"height":)" + std::to_string(main.height) +
               R"(,"accessibility":true,"screen":true,"serve":true})";
    }

    RecorderSession recorder{server.display(), 0, 0, 1280, 1024};
    ChildProcess serve{{morvik_input, "serve"}, environment_with_display(server.display())};
    int next_id = 1;
};

TEST_P(LayoutChangeInSession, TheNextCommandUsesTheNewMainMonitor) {
    const LayoutChange& c = GetParam();
    xrandr(c.before);
    // The session reads the layout before the change and moves by it.
    EXPECT_EQ(request("info"), info_of(c.main_before));
    EXPECT_EQ(request("move 30 40"), "ok ");
    EXPECT_EQ(last_motion_root(), root_at(c.main_before, 30, 40));

    xrandr(c.change);
    EXPECT_EQ(request("move 10 20"), "ok ");
    EXPECT_EQ(last_motion_root(), root_at(c.main_after, 10, 20));
    // Clamped to the new main monitor.
    EXPECT_EQ(request("move 5000 5000"), "ok ");
    EXPECT_EQ(last_motion_root(), root_at(c.main_after, c.main_after.width - 1, c.main_after.height - 1));
    EXPECT_EQ(request("info"), info_of(c.main_after));
    EXPECT_EQ(request("cursor"),
              "ok " + std::to_string(c.main_after.width - 1) + " " + std::to_string(c.main_after.height - 1));
    EXPECT_EQ(serve.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Xrandr, LayoutChangeInSession,
    ::testing::Values(
        LayoutChange{"a_primary_monitor_is_declared", {}, whole_screen, {declare_primary}, declared_primary},
        LayoutChange{"the_primary_monitor_is_deleted", {declare_primary}, declared_primary,
                     {{"--delmonitor", "MORVIK-MAIN"}}, whole_screen},
        // With no primary, the main monitor is the first listed: the declared one.
        LayoutChange{"the_output_becomes_primary", {declare_side}, declared_side,
                     {{"--output", "screen", "--primary"}}, whole_screen},
        LayoutChange{"the_output_stops_being_primary", {declare_side, {"--output", "screen", "--primary"}},
                     whole_screen, {{"--output", "screen", "--noprimary"}}, declared_side},
        // No monitor left: the main display is the whole root, at its new size.
        LayoutChange{"the_screen_shrinks_with_its_output_off",
                     {},
                     whole_screen,
                     {{"--output", "screen", "--off", "--fb", "800x600"}},
                     {0, 0, 800, 600}}),
    [](const ::testing::TestParamInfo<LayoutChange>& param) { return param.param.name; });

}  // namespace
}  // namespace x11_test
