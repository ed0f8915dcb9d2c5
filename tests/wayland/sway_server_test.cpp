// The headless sway that the Wayland tests run on: the size asked for, reached
// by clients of this process and of the server's user wherever we run, its
// files that user's alone, stopped alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "tests/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/sway_server.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/working_directory.h"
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

// Made by us, mode 0700: when we are root, the server's user may not enter it,
// as a checkout in a private home or a clone in a directory of mktemp.
TEST_F(SwayServerTest, AClientOfTheServersUserRunsInItsDirectoryWhenWeRunWhereThatUserMayNotEnter) {
    TemporaryDirectory closed("morvik-closed");
    WorkingDirectory there(closed.path());
    Outcome where = run(server().user_command({"pwd"}), server().user_environment());
    ASSERT_EQ(where.exit_status, 0) << where.err;
    ASSERT_FALSE(where.out.empty());
    where.out.pop_back();  // its line feed
    EXPECT_TRUE(std::filesystem::equivalent(where.out, server().runtime_directory())) << where.out;
}

TEST_F(SwayServerTest, WhatTheServersUserKeepsIsItsOwnAndClosedToEveryoneElse) {
    std::filesystem::path folder = server().user_folder("kept");
    struct stat process {};
    ASSERT_EQ(stat(("/proc/" + std::to_string(server().pid())).c_str(), &process), 0);
    for (const std::filesystem::path& place : {server().runtime_directory(), folder}) {
        struct stat status {};
        ASSERT_EQ(stat(place.c_str(), &status), 0) << place;
        EXPECT_EQ(status.st_uid, process.st_uid) << place;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << place;
    }
    Outcome kept = run(server().user_command({"touch", (folder / "typed").string()}), server().user_environment());
    EXPECT_EQ(kept.exit_status, 0) << kept.err;
    EXPECT_THROW(server().user_folder("kept"), std::runtime_error);
}

// TMPDIR set for as long as it lives, put back after.
class TemporaryDirectoryVariable {
public:
    explicit TemporaryDirectoryVariable(const std::filesystem::path& place) {
        if (const char* value = getenv("TMPDIR")) earlier_ = value;
        setenv("TMPDIR", place.c_str(), 1);
    }
    ~TemporaryDirectoryVariable() {
        if (earlier_) setenv("TMPDIR", earlier_->c_str(), 1);
        else unsetenv("TMPDIR");
    }
    TemporaryDirectoryVariable(const TemporaryDirectoryVariable&) = delete;
    TemporaryDirectoryVariable& operator=(const TemporaryDirectoryVariable&) = delete;

private:
    std::optional<std::string> earlier_;
};

// A system temporary directory that the server's user may not enter (ours,
// 0700), or where anyone could take its directory away (0777, no sticky bit):
// the server makes its own in a place fit for it.
struct UnfitPlace {
    const char* name;
    std::filesystem::perms mode;
};

void PrintTo(const UnfitPlace& place, std::ostream* out) { *out << place.name; }

class SwayServerPlace : public ::testing::TestWithParam<UnfitPlace> {};

TEST_P(SwayServerPlace, ItsDirectoryGoesWhereItsUserReachesItAndNoOneElseCanTakeItAway) {
    TemporaryDirectory unfit("morvik-unfit");
    std::filesystem::permissions(unfit.path(), GetParam().mode);
    TemporaryDirectoryVariable variable(unfit.path());
    std::optional<SwayServer> sway;
    try {
        sway.emplace();
    } catch (const SwayUnavailable& error) {
        GTEST_SKIP() << error.what();
    }
    EXPECT_NE(sway->runtime_directory().parent_path(), unfit.path());
    ChildProcess wev(sway->user_command({"wev"}), sway->user_environment());
    EXPECT_TRUE(sway->wait_for_focus("wev", wev.pid()));
}

INSTANTIATE_TEST_SUITE_P(UnfitTemporaryDirectories, SwayServerPlace,
                         ::testing::Values(UnfitPlace{"closed_to_others", std::filesystem::perms::owner_all},
                                           UnfitPlace{"open_to_all_writers", std::filesystem::perms::all}),
                         case_name<UnfitPlace>);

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
