// The shared event source: made on first use, retried while the desktop
// refuses it, never made again once it exists.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "tests/e2e/one_shot_case.h"
#include "tests/e2e/sim_run.h"

namespace {

class EventSourceRetry : public testing::TestWithParam<OneShotCase> {};

TEST_P(EventSourceRetry, EventsGoOutWithoutASourceUntilOneIsMade) { check_one_shot(GetParam()); }

// While there is no source, each event first tries to make one and goes out marked "nosource" if
// that is refused. With two refusals the move and the press of a click go out without, and the
// third try succeeds just before the release. The last row allows five refusals but posts one
// event, so only one try is logged.
INSTANTIATE_TEST_SUITE_P(
    Refusals, EventSourceRetry,
    testing::Values(
        OneShotCase{"click_two_refusals",
                    {{"SOURCE_REFUSALS", "2"}},
                    {"click", "1", "2", "left", "1", "-"},
                    0,
                    "",
                    "",
                    {"trusted? yes", "source refused", "mouse type=5 button=0 x=1 y=2 nosource", "pause 50",
                     "source refused", "mouse type=1 button=0 x=1 y=2 click=1 nosource", "pause 30", "source",
                     "mouse type=2 button=0 x=1 y=2 click=1"}},
        OneShotCase{"scroll_one_refusal",
                    {{"SOURCE_REFUSALS", "1"}},
                    {"scroll", "-", "-", "up", "2", "-"},
                    0,
                    "",
                    "",
                    {"trusted? yes", "source refused", "scroll v=80 h=0 nosource", "pause 25", "source",
                     "scroll v=80 h=0", "pause 25"}},
        OneShotCase{"refused_throughout",
                    {{"SOURCE_REFUSALS", "5"}},
                    {"mouse", "down", "left"},
                    0,
                    "",
                    "",
                    {"trusted? yes", "source refused", "mouse type=1 button=0 x=0 y=0 click=1 nosource"}}),
    case_name<OneShotCase>);

// The source outlives a request: the first move is refused one, the second makes it, and the third
// logs its event alone because nothing has to be made again.
TEST(EventSourceServe, RetriedAcrossRequestsThenKept) {
    SimSetup setup;
    setup.set("SOURCE_REFUSALS", "1");
    Outcome outcome = run_sim(setup, {"serve"}, "1 move 1 2\n2 move 3 4\n3 move 5 6\n");
    // A refusal does not show in the replies. The blank after "ok" is part of a reply with no
    // result and must match too.
    EXPECT_EQ(outcome.out, "1 ok \n2 ok \n3 ok \n");
    EXPECT_EQ(setup.log(), (std::vector<std::string>{"trusted? yes", "source refused",
                                                     "mouse type=5 button=0 x=1 y=2 nosource", "source",
                                                     "mouse type=5 button=0 x=3 y=4", "mouse type=5 button=0 x=5 y=6"}));
}

}  // namespace
