// MIT-SHM with a server that lives in another IPC namespace than the tool, as
// when the tool runs in a container into which the X socket is shared: the
// shots must show the screen, and no segment of the server's namespace may
// change. Both namespaces are new, so the first segment made in each gets the
// same id: the server has a segment of its own under the id of ours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/case_name.h"
#include "tests/shot_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"
#include "tests/x11/capture_serve.h"
#include "tests/x11/x_relay.h"

namespace {

using x11_test::CapturePainter;
using x11_test::shot;
using x11_test::TracedServe;

constexpr int screen_w = 1280, screen_h = 1024;
// Larger than a picture of the whole screen, so the server could write one there.
constexpr const char* foreign_size = "8388608";

struct ConnectionCase {
    std::string name;
    // Through a relay that passes bytes but no descriptors: the SysV id is
    // all there is. (Over TCP the server refuses SysV segments of 0600.)
    bool relay;
};

class X11CaptureOtherIpcNamespace : public testing::TestWithParam<ConnectionCase> {};

std::string ipc_namespace(pid_t pid) {
    char target[PATH_MAX] = {};
    std::string link = "/proc/" + std::to_string(pid) + "/ns/ipc";
    ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : "";
}

// The segment helper, run inside the server's IPC namespace; its output.
std::string in_server_namespace(const XvfbServer& server, const std::string& action, const std::string& argument) {
    Outcome outcome = run({"nsenter", "--ipc=/proc/" + std::to_string(server.pid()) + "/ns/ipc",
                           MORVIK_FOREIGN_SEGMENT, action, argument},
                          environment_with_display(""));
    EXPECT_EQ(outcome.exit_status, 0) << action << ": " << outcome.out;
    return outcome.out;
}

bool shows_colour(const Picture& picture, int x, int y, int red, int green, int blue) {
    const uint8_t* rgb = picture.at(x, y);
    return std::abs(rgb[0] - red) <= 10 && std::abs(rgb[1] - green) <= 10 && std::abs(rgb[2] - blue) <= 10;
}

TEST_P(X11CaptureOtherIpcNamespace, ShotsShowTheScreenAndNoSegmentOfTheServersChanges) {
    if (geteuid() != 0 || run({"unshare", "--ipc", "true"}, environment_with_display("")).exit_status != 0)
        GTEST_SKIP() << "no IPC namespace can be made here (unshare --ipc and nsenter need root)";
    XvfbServer server(-1, {}, {"unshare", "--ipc"});
    ASSERT_NE(ipc_namespace(server.pid()), ipc_namespace(getpid()));
    std::string id = in_server_namespace(server, "create", foreign_size);
    ASSERT_FALSE(id.empty());
    id.pop_back();  // the line feed

    CapturePainter painter(server.display());
    std::optional<x11_test::XRelay> relay;
    if (GetParam().relay) relay.emplace(server.number());
    TracedServe serve(relay ? relay->display() : server.display(), {"unshare", "--ipc"});
    std::optional<Picture> first = shot(serve, "1", screen_w, screen_h);
    ASSERT_TRUE(first);
    // The quarters, away from the pointer at the middle.
    expect_colour(*first, screen_w / 4, screen_h / 4, 255, 0, 0, 10);
    expect_colour(*first, screen_w * 3 / 4, screen_h / 4, 0, 255, 0, 10);
    expect_colour(*first, screen_w / 4, screen_h * 3 / 4, 0, 0, 255, 10);
    expect_colour(*first, screen_w * 3 / 4, screen_h * 3 / 4, 255, 255, 255, 10);

    // Later frames come through the same way: a new picture soon shows.
    painter.paint("solid 3060c0");
    bool repainted = false;
    for (int i = 0; i < 40 && !repainted; ++i) {
        std::optional<Picture> later = shot(serve, std::to_string(2 + i), screen_w, screen_h);
        ASSERT_TRUE(later);
        repainted = shows_colour(*later, 100, 100, 0x30, 0x60, 0xc0);
        if (!repainted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(repainted);

    EXPECT_EQ(in_server_namespace(server, "check", id), "intact\n");
}

INSTANTIATE_TEST_SUITE_P(Connections, X11CaptureOtherIpcNamespace,
                         testing::Values(ConnectionCase{"LocalSocket", false}, ConnectionCase{"RelayWithoutDescriptors", true}),
                         case_name<ConnectionCase>);

}  // namespace
