// The headless sway that the Wayland tests run on: the size asked for, reached
// by clients of this process and of the server's user, stopped alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/sway_server.h"
#include "tests/wayland/sway_suite.h"

namespace {

using wayland_test::SwaySuite;

// Looks at the headless server from its clients' side. The fixture's tests share one sway, started
// before the first of them at 1024 by 600: one test grabs its output and reads the size back out
// of the PNG, the other waits until a client of the server's user has the focus. The stop test
// stays outside the fixture because it needs two servers and ends one of them.
class SwayServerTest : public SwaySuite<SwayServerTest> {
public:
    static void SetUpTestSuite() { start(SwayOptions{.keyboard_layout = "fr", .keyboard_variant = "", .width = 1024, .height = 600}); }
};

uint32_t big_endian_at(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // The highest byte comes first: 00 00 04 00 gives 4 after the third byte and 4 << 8 = 1024
    // after the fourth.
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

TEST_F(SwayServerTest, AClientOfThisProcessSeesTheOutputAtTheAskedSize) {
    std::string picture = (server().runtime_directory() / "grab.png").string();
    Outcome grab = run({"grim", picture}, server().client_environment());
    ASSERT_EQ(grab.exit_status, 0) << grab.out << grab.err;
    std::string png = file_text(picture);
    ASSERT_GE(png.size(), 24u);
    // The IHDR chunk right after the signature: width, then height.
    EXPECT_EQ(big_endian_at(png, 16), 1024u);
    EXPECT_EQ(big_endian_at(png, 20), 600u);
}

TEST_F(SwayServerTest, AClientOfTheServersUserGetsTheFocus) {
    ChildProcess wev(server().user_command({"wev"}), server().user_environment());
    EXPECT_TRUE(server().wait_for_focus("wev", wev.pid()));
}

TEST(SwayServerStop, EndsOnlyItsOwnServerAndRemovesItsDirectory) {
    std::optional<SwayServer> first;
    std::optional<SwayServer> second;
    try {
        first.emplace();
        second.emplace();
    } catch (const SwayUnavailable& error) {
        GTEST_SKIP() << error.what();
    }
    pid_t first_pid = first->pid();
    std::filesystem::path first_directory = first->runtime_directory();
    first->stop();
    // Signal 0 sends nothing and only asks whether the process exists. A zombie still counts as
    // existing, so ESRCH also means that it has been reaped.
    EXPECT_EQ(kill(first_pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(std::filesystem::exists(first_directory));
    EXPECT_NO_THROW(second->message({"-t", "get_version"}));
}

}  // namespace
