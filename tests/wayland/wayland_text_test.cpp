// Text typed by a fresh process into a real terminal (foot) running a command
// that keeps every byte it gets: intact, from the first key, on any layout.
#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/text_compare.h"
#include "tests/support/working_directory.h"
#include "tests/wayland/foot_session.h"
#include "tests/wayland/sway_suite.h"

namespace {

using wayland_test::FootSession;
using wayland_test::SwaySuite;

class WaylandTextTest : public SwaySuite<WaylandTextTest> {};

TEST_F(WaylandTextTest, MixedTextArrivesIntactFromTheFirstKeyOnEveryLayout) {
    const std::string text = "Ça déjà vu — Ωμέγα λόγος 中文字符 😀👍🏽\tTab\nligne 2 €½ ß@#~\r\nfin";
    for (const char* layout : {"us", "fr", "de"}) {
        FootSession foot(server(), layout);
        Outcome outcome = run({MORVIK_WAYLAND_DRIVER, "type", text}, server().client_environment(layout), {},
                              std::chrono::seconds(20));
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
        std::string expected = as_typed(text);
        EXPECT_EQ(foot.typed(expected.size()), expected) << layout;
    }
}

// Where the tests run (the checkout) may be closed to the server's user, as a
// clone in a private home: the terminal, run as that user, still starts its
// command and keeps the text.
TEST_F(WaylandTextTest, ArrivesInATerminalStartedWhereTheServersUserMayNotEnter) {
    TemporaryDirectory closed("morvik-closed");
    WorkingDirectory there(closed.path());
    FootSession foot(server(), "from-a-closed-place");
    const std::string text = "déjà ok";
    Outcome outcome = run({MORVIK_WAYLAND_DRIVER, "type", text}, server().client_environment(), {},
                          std::chrono::seconds(20));
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(foot.typed(as_typed(text).size()), as_typed(text));
}

}  // namespace
