// The private kwin session itself: it runs as the desktop's user with its own
// bus, pipewire and wireplumber, offers fake input to that user's clients,
// comes back after its compositor went away, and leaves nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "tests/support/child_process.h"
#include "tests/support/kwin_server.h"

namespace {

bool alive(pid_t pid) { return kill(pid, 0) == 0; }

TEST(KwinServer, RunsAsTheDesktopUserWithItsOwnBusAndComesBackAfterItsCompositorWent) {
    std::optional<KwinServer> server;
    try {
        server.emplace();
    } catch (const KwinUnavailable& error) {
        GTEST_SKIP() << error.what();
    }
    pid_t first = server->pid();
    std::filesystem::path directory = server->runtime_directory();
    EXPECT_TRUE(std::filesystem::exists(server->socket_path()));
    struct stat status {};
    ASSERT_EQ(stat(directory.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_NE(status.st_uid, 0u) << "a compositor of root's";
    // Its ScreenShot2 is on the session's own bus.
    Outcome introspected = run(server->user_command({"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin",
                                                     "/org/kde/KWin/ScreenShot2",
                                                     "org.freedesktop.DBus.Introspectable.Introspect"}),
                               server->user_environment());
    EXPECT_EQ(introspected.exit_status, 0) << introspected.err;
    EXPECT_NE(introspected.out.find("CaptureScreen"), std::string::npos) << introspected.out;

    server->stop_compositor();
    EXPECT_FALSE(alive(first));
    server->start_again();
    EXPECT_NE(server->pid(), first);
    EXPECT_TRUE(alive(server->pid()));

    pid_t second = server->pid();
    server->stop();
    EXPECT_FALSE(alive(second));
    EXPECT_FALSE(std::filesystem::exists(directory));
}

}  // namespace
