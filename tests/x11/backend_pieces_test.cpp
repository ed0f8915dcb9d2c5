// Pieces of the x11 backend that need no server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <limits>
#include <ostream>
#include <string>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_main_display.h"

namespace {

// Tests two unrelated helpers of the backend. A table of cases checks how to_root turns an offset
// within a monitor into 16-bit root coordinates. The other test writes to a pipe without a reader
// while a SigpipeBlocked is in scope, then looks at the thread's signal state once it is gone,
// under both dispositions of SIGPIPE.
struct RootCase {
    double x;
    double y;
    x11::MonitorArea main;
    int16_t root_x;
    int16_t root_y;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case with it, as in
// "10.5,10.49 on a monitor at 0,0".
void PrintTo(const RootCase& c, std::ostream* out) {
    *out << c.x << "," << c.y << " on a monitor at " << c.main.x << "," << c.main.y;
}

class ToRoot : public ::testing::TestWithParam<RootCase> {};

TEST_P(ToRoot, RoundsOffsetsAndHoldsToTheXRange) {
    const RootCase& c = GetParam();
    x11::RootPoint root = x11::to_root({c.x, c.y}, c.main);
    EXPECT_EQ(root.x, c.root_x);
    EXPECT_EQ(root.y, c.root_y);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr x11::MonitorArea at_origin{0, 0, 1280, 1024};
constexpr x11::MonitorArea right_monitor{1920, 100, 1280, 1024};

// Halves go away from zero: -2.5 gives -3, where floor(x + 0.5) would give -2. That formula would
// also turn 0.49999999999999994 into 1, since the sum rounds up to 1.0. NaN counts as offset 0,
// leaving the monitor's origin. The limit applies after the origin is added: 32000 + 1920 = 33920
// becomes 32767.
INSTANTIATE_TEST_SUITE_P(
    Points, ToRoot,
    ::testing::Values(RootCase{100, 200, at_origin, 100, 200}, RootCase{10.5, 10.49, at_origin, 11, 10},
                      RootCase{-0.6, -0.4, at_origin, -1, 0}, RootCase{-2.5, 0.49999999999999994, at_origin, -3, 0},
                      RootCase{100, 200, right_monitor, 2020, 300},
                      RootCase{nan, nan, right_monitor, 1920, 100}, RootCase{inf, -inf, at_origin, 32767, -32768},
                      RootCase{1e300, -1e300, right_monitor, 32767, -32768},
                      RootCase{32000, 0, right_monitor, 32767, 100}));

bool sigpipe_pending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipe_blocked() {
    sigset_t mask;
    // With a null new set the mask is just read, and SIG_BLOCK has no effect.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

// With SIGPIPE's default action (which would end this process) and with
// SIGPIPE ignored, as the tool has it, where the guard holds nothing off.
class SigpipeBlockedUnder : public ::testing::TestWithParam<void (*)(int)> {};

TEST_P(SigpipeBlockedUnder, AWriteToAClosedPeerFailsInsteadOfEndingTheProcess) {
    void (*before)(int) = std::signal(SIGPIPE, GetParam());
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // With its one read end closed, a write to the pipe raises SIGPIPE and fails with EPIPE.
    close(ends[0]);
    {
        // The inner scope ends the guard before the checks below. Under SIG_DFL, a SIGPIPE still
        // pending when the mask is restored would end the process there.
        x11::SigpipeBlocked quiet;
        char byte = 'x';
        EXPECT_EQ(write(ends[1], &byte, 1), -1);
        EXPECT_EQ(errno, EPIPE);
    }
    close(ends[1]);
    // Still alive here; the signal was taken away and the mask is as before.
    EXPECT_FALSE(sigpipe_pending());
    EXPECT_FALSE(sigpipe_blocked());
    std::signal(SIGPIPE, before);
}

INSTANTIATE_TEST_SUITE_P(Dispositions, SigpipeBlockedUnder, ::testing::Values(SIG_DFL, SIG_IGN),
                         [](const ::testing::TestParamInfo<void (*)(int)>& disposition) {
                             // Names the cases "default" and "ignored" in place of the indices 0
                             // and 1.
                             return disposition.param == SIG_IGN ? std::string("ignored") : std::string("default");
                         });

}  // namespace
