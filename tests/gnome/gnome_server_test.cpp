// The harness: a headless GNOME desktop starts as its own user with the
// session's services on its bus, and stops without leaving a process behind.
#include "tests/support/gnome_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <ostream>

#include "tests/support/child_process.h"

namespace {

// Runs one scenario per compositor: start the desktop, question its bus and settings with
// command-line clients, restart the compositor, then stop everything. Signal 0 delivers nothing
// and only tests that the pid exists; a zombie still counts, so the check after a stop also needs
// the process to be reaped.
bool alive(pid_t pid) { return kill(pid, 0) == 0; }

}  // namespace

// Outside the unnamed namespace, beside its type, so that googletest finds it by
// argument-dependent lookup.
void PrintTo(GnomeCompositor compositor, std::ostream* out) {
    *out << (compositor == GnomeCompositor::mutter ? "mutter" : "gnome-shell");
}

namespace {

class GnomeServerTest : public ::testing::TestWithParam<GnomeCompositor> {};

TEST_P(GnomeServerTest, StartsAsItsUserWithTheSessionsServicesAndStopsByPid) {
    // An optional lets the constructor run inside the try while the server outlives it.
    std::optional<GnomeServer> server;
    try {
        server.emplace(GnomeOptions{.compositor = GetParam()});
    } catch (const GnomeUnavailable& error) {
        GTEST_SKIP() << error.what();
    }
    struct stat status {};
    ASSERT_EQ(stat(server->runtime_directory().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    Outcome names = run({"busctl", "--address=" + server->session_bus(), "list", "--acquired"},
                        server->client_environment());
    ASSERT_EQ(names.exit_status, 0) << names.err;
    for (const char* name : {"org.gnome.Mutter.RemoteDesktop", "org.gnome.Mutter.ScreenCast"})
        EXPECT_NE(names.out.find(name), std::string::npos) << names.out;
    // Without --acquired the list also has connections holding only a unique name, where the
    // process column can show wireplumber.
    Outcome nodes = run({"busctl", "--address=" + server->session_bus(), "list"}, server->client_environment());
    EXPECT_NE(nodes.out.find("wireplumber"), std::string::npos) << nodes.out;
    // Settings reach the desktop's store: windows appear without animation.
    Outcome animations = run(server->user_command({"gsettings", "get", "org.gnome.desktop.interface", "enable-animations"}),
                             server->user_environment());
    EXPECT_EQ(animations.out, "false\n") << animations.err;
    // Both are read before the stops, to be compared afterwards.
    pid_t compositor = server->compositor_pid();
    std::filesystem::path directory = server->runtime_directory();
    server->stop_compositor();
    EXPECT_FALSE(alive(compositor));
    server->start_compositor();
    EXPECT_NE(server->compositor_pid(), compositor);
    server->stop();
    EXPECT_FALSE(std::filesystem::exists(directory));
}

// Parameter names allow no hyphen, hence "shell" rather than "gnome-shell".
INSTANTIATE_TEST_SUITE_P(Compositors, GnomeServerTest, ::testing::Values(GnomeCompositor::mutter, GnomeCompositor::shell),
                         [](const auto& test) { return test.param == GnomeCompositor::mutter ? "mutter" : "shell"; });

}  // namespace
