// Text typed by a fresh process into a real terminal (foot) running a command
// that keeps every byte it gets: intact, from the first key, on any layout.
#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/text_compare.h"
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

}  // namespace
