// A desktop that stops taking events partway through a command: the command
// fails with the desktop's message instead of answering ok, the backend is told
// to let go of what the command pressed, and a serve session goes on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "tests/e2e/one_shot_case.h"
#include "tests/e2e/sim_run.h"

namespace {

using Log = std::vector<std::string>;

const std::string lost = "sim : bureau perdu";

class PostFailure : public testing::TestWithParam<OneShotCase> {};

TEST_P(PostFailure, FailsTheCommandWithStatusOne) { check_one_shot(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    OneShot, PostFailure,
    testing::Values(
        OneShotCase{"key_between_repetitions",
                    {{"POST_LIMIT", "2"}},
                    {"key", "a", "3"},
                    1,
                    "",
                    lost + "\n",
                    {"trusted? yes", "layout", "source", "key code=0 down flags=0x0", "pause 15",
                     "key code=0 up flags=0x0", "pause 40", "refused key code=0 down", "abandon"}},
        OneShotCase{"click_with_the_button_down",
                    {{"POST_LIMIT", "2"}},
                    {"click", "5", "5", "left", "2", "shift"},
                    1,
                    "",
                    lost + "\n",
                    {"trusted? yes", "source", "mouse type=5 button=0 x=5 y=5 flags=0x20000", "pause 50",
                     "mouse type=1 button=0 x=5 y=5 click=1 flags=0x20000", "pause 30", "refused mouse type=2 button=0",
                     "abandon"}},
        // Nothing went out: there is nothing to let go of.
        OneShotCase{"first_event_refused",
                    {{"POST_LIMIT", "0"}},
                    {"scroll", "-", "-", "up", "3", "-"},
                    1,
                    "",
                    lost + "\n",
                    {"trusted? yes", "source", "refused scroll v=80 h=0"}}),
    case_name<OneShotCase>);

TEST(PostFailureServe, TheFailedRequestAnswersErrAndTheSessionGoesOn) {
    SimSetup setup;
    setup.set("POST_LIMIT", "3");
    ServeSession session(setup);
    EXPECT_EQ(session.request("1 drag - 10,10 20,20"), "1 err " + lost);
    // Where the last event that went out left the pointer.
    EXPECT_EQ(session.request("2 cursor"), "2 ok 11 11");
    EXPECT_EQ(session.request("3 move 1 1"), "3 err " + lost);
    EXPECT_EQ(session.end(), 0);
    Log log = setup.log();
    std::erase(log, "trusted? yes");  // the gate's cache may or may not ask again
    EXPECT_EQ(log, (Log{"source", "mouse type=5 button=0 x=10 y=10", "pause 50",
                        "mouse type=1 button=0 x=10 y=10 click=1", "pause 50",
                        "mouse type=6 button=0 x=11.25 y=11.25 click=1", "pause 20",
                        "refused mouse type=6 button=0", "abandon", "refused mouse type=5 button=0"}));
}

}  // namespace
