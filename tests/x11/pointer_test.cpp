// What only an X server shows of the pointer commands: global coordinates
// that start at the primary monitor, and modifiers let go when a signal ends
// a click. What each command gives is the desktop table's (tests/desktops).
#include <csignal>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {
namespace {

// A client under the clicks, as a user's window would be.
class PointerTest : public X11DesktopTest {
protected:
    RecorderSession recorder{server.display(), 40, 30, 800, 600};
};

TEST_F(X11DesktopTest, GlobalCoordinatesStartAtThePrimaryMonitor) {
    // The monitor covers root x 200 to 839 and y 100 to 579, so an origin or a size taken from the
    // root window would show in the checks below.
    probe.set_primary_monitor(200, 100, 640, 480);
    Outcome info = tool({"info"});
    EXPECT_EQ(info.out, R"({"width":640,"height":480,"accessibility":true,"screen":true,"serve":true})"
                        "\n");
    ASSERT_EQ(tool({"move", "10", "20"}).exit_status, 0);
    // The probe gives root coordinates, the monitor's origin plus the point: 200 + 10 and 100 +
    // 20. The cursor command takes the origin off again and prints 10 20.
    EXPECT_EQ(probe.pointer_in_root(), std::make_pair(210, 120));
    EXPECT_EQ(tool({"cursor"}).out, "10 20\n");
    // Clamped to the main display, not to the whole root window.
    ASSERT_EQ(tool({"move", "5000", "5000"}).exit_status, 0);
    // The last pixel inside the monitor: 200 + 640 - 1 = 839 and 100 + 480 - 1 = 579.
    EXPECT_EQ(probe.pointer_in_root(), std::make_pair(839, 579));
}

TEST_F(PointerTest, TerminationSignalDuringAClickLetsGoOfTheModifiers) {
    ChildProcess session({morvik_input, "serve"}, environment_with_display(server.display()));
    // Five clicks take over half a second, with Super_L held all along.
    session.write_line("1 click 140 230 left 5 cmd");
    // The signal has to land inside the click sequence. Sent too early, no key would be down yet;
    // too late, the command's own end would have released it. The assertion after the sleep
    // confirms that the key is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(probe.any_key_down());
    session.send_signal(SIGTERM);
    // Other sessions here finish with 0. Letting go of the keys must not turn the termination into
    // an ordinary exit.
    EXPECT_EQ(session.finish(), -1);
    EXPECT_FALSE(probe.any_key_down());
}

}  // namespace
}  // namespace x11_test
