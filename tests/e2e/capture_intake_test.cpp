// Frame intake and settle: which frames count as a change, the trace, and how
// long settle waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/case_name.h"
#include "tests/e2e/capture_serve.h"

namespace {

using Lines = std::vector<std::string>;

// Returns the number after "ID ok ", so "2 ok 612" gives 612 and "2 ok -1" gives -1. The check is
// an EXPECT because ASSERT can't be used in a function that returns a value.
int settle_result(const std::string& reply, const std::string& id) {
    std::string head = id + " ok ";
    EXPECT_EQ(reply.rfind(head, 0), 0u) << reply;
    return std::atoi(reply.c_str() + head.size());
}

// Looks at the start of each line, so "pause 200" counts whatever its length.
bool has_pause(const Lines& log) {
    return std::any_of(log.begin(), log.end(), [](const std::string& line) { return line.rfind("pause", 0) == 0; });
}

// Waits until the process has written count trace lines, or a few seconds.
std::vector<std::string> wait_for_trace(CaptureServe& serve, size_t count) {
    // At most 300 sleeps of 10 ms, about 3 s plus the requests. Running out is no failure here:
    // the caller gets the lines there are and must check them. The request has a MAX of 0, so it
    // adds no wait of its own.
    for (int i = 0; i < 300; ++i) {
        // A request round trip also collects what came on standard error.
        serve.request("0 settle 0 0 0");
        if (trace_lines(serve.err()).size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return trace_lines(serve.err());
}

TEST(FrameIntake, TraceGivesTheChangeRatioOfEveryFrameAfterTheFirst) {
    SimSetup setup;
    // Against grey 100: 47 and 48 cells moved by 11 (up and down), then every
    // cell by 10, then every cell by 11.
    setup.set("FRAMES",
              "grey:100;cells:47:11;grey:100;cells:48:11;grey:100;cells:48:-11;grey:100;"
              "cells:16000:10;grey:100;cells:16000:11;end")
        .set("FRAME_MS", "20");
    CaptureServe serve(setup, "");  // set, though empty
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 320 200"), "1"));
    // The ratio is changed cells out of 16000: 47 / 16000 = 0.0029 and 48 / 16000 = 0.0030. Values
    // come in pairs because the return to grey 100 changes the same cells again. A move of 10
    // counts for no cell, even when all 16000 make it; a move of 11 counts for all. Ten frames
    // give nine lines, as the first has nothing to be compared with.
    std::vector<std::string> expected = {"[capture] 0.0029", "[capture] 0.0029", "[capture] 0.0030",
                                         "[capture] 0.0030", "[capture] 0.0030", "[capture] 0.0030",
                                         "[capture] 0.0000", "[capture] 0.0000", "[capture] 1.0000"};
    EXPECT_EQ(wait_for_trace(serve, expected.size()), expected);
}

TEST(FrameIntake, NoTraceWithoutTheVariable) {
    SimSetup setup;
    setup.set("FRAMES", "grey:100;cells:48:11;grey:100;end").set("FRAME_MS", "20");
    CaptureServe serve(setup);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 320 200"), "1"));
    // There is no event to wait for when nothing should come, so the test allows far more time
    // than three frames at 20 ms need.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Standard error is read after the end, so that late output would be seen too.
    serve.end();
    EXPECT_EQ(serve.err(), "");
}

TEST(FrameIntake, TheFirstFrameStampsAChangeWithoutATraceLineEvenUnsampled) {
    SimSetup setup;
    setup.set("FRAMES", "grey:100;end");
    CaptureServe serve(setup, "1");
    // At 100x80 the frame is below the size that gets sampled, yet it must still stamp a change.
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 100 80"), "1"));
    // Stamped just now, so the screen has not been calm for 5 s: the wait runs to MAX.
    EXPECT_GE(settle_result(serve.request("2 settle 0 5000 600"), "2"), 600);
    serve.end();
    EXPECT_EQ(trace_lines(serve.err()), Lines{});
}

// The frames jump between 0 and 255, the largest change there is, so a ratio of zero can only come
// from not sampling.
TEST(FrameIntake, FramesBelow160x100SampleNothing) {
    SimSetup setup;
    setup.set("FRAMES", "grey:0;grey:255;again").set("FRAME_MS", "20");
    CaptureServe serve(setup, "");
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 100 80"), "1"));
    std::vector<std::string> lines = wait_for_trace(serve, 5);
    ASSERT_GE(lines.size(), 5u);
    for (const std::string& line : lines) EXPECT_EQ(line, "[capture] 0.0000");
    // Black and white alternate, yet nothing is seen to change.
    EXPECT_LT(settle_result(serve.request("2 settle 0 300 3000"), "2"), 3000);
}

// A script of frames and whether settle should see it as a screen that keeps changing.
struct ChangeCase {
    std::string name;
    std::string frames;
    bool stamps;  // every other frame counts as a change
};

class SettleOnChanges : public testing::TestWithParam<ChangeCase> {};

TEST_P(SettleOnChanges, RunsToMaxOnlyWhileFramesCountAsChanged) {
    SimSetup setup;
    setup.set("FRAMES", GetParam().frames);
    CaptureServe serve(setup);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 320 200"), "1"));
    // If the repeated frames count as changes, each one restarts the 400 ms of calm and the wait
    // lasts until MAX. If not, only the first frame's stamp matters and the wait ends soon after
    // it is 400 ms old. This relies on the default time between frames being shorter than the calm
    // asked for.
    int waited = settle_result(serve.request("2 settle 0 400 3000"), "2");
    if (GetParam().stamps) {
        EXPECT_GE(waited, 3000);
    } else {
        EXPECT_GE(waited, 0);
        // Well above 400 to allow for a slow machine, and still clearly apart from the 3000 of the
        // other outcome.
        EXPECT_LT(waited, 2000);
    }
}

// The rows sit on both sides of two limits: 47 or 48 cells changed, and a change of 10 or 11 in a
// cell. The darker row shows that the direction of a change makes no difference.
INSTANTIATE_TEST_SUITE_P(Changes, SettleOnChanges,
                         testing::Values(ChangeCase{"FortySevenCells", "grey:100;cells:47:11;again", false},
                                         ChangeCase{"FortyEightCells", "grey:100;cells:48:11;again", true},
                                         ChangeCase{"FortyEightCellsDarker", "grey:100;cells:48:-11;again", true},
                                         ChangeCase{"ChangeOfTen", "grey:100;cells:16000:10;again", false},
                                         ChangeCase{"ChangeOfEleven", "grey:100;cells:16000:11;again", true},
                                         ChangeCase{"StillScreen", "grey:100", false}),
                         case_name<ChangeCase>);

TEST(Settle, BeforeAnyShotAnswersMinusOneAtOnce) {
    SimSetup setup;
    CaptureServe serve(setup);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(serve.request("1 settle 2000 500 5000"), "1 ok -1");
    // The bound is below the MIN of 2000, so a pause taken before the answer would fail here as
    // well as in the log.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_FALSE(has_pause(setup.log())) << "no MIN pause";
}

TEST(Settle, TheMinPauseCountsInTheResult) {
    SimSetup setup;
    setup.set("FRAMES", "grey:100");
    CaptureServe serve(setup);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 320 200"), "1"));
    // Cleared after the shot, so that the log compared below holds only what settle did.
    setup.clear_log();
    // With a CALM of 0 the screen is calm as soon as it is tested, so the result is the 200 ms
    // pause and little more.
    int waited = settle_result(serve.request("2 settle 200 0 5000"), "2");
    EXPECT_GE(waited, 200);
    EXPECT_LT(waited, 5000);
    EXPECT_EQ(setup.log(), Lines{"pause 200"});
}

struct ImmediateCase {
    std::string name;
    std::string arguments;
};

// Arguments with which settle must not wait, though the screen keeps changing.
class SettleAtOnce : public testing::TestWithParam<ImmediateCase> {};

// On a running stream these end at the first test, right after the (absent) pause.
TEST_P(SettleAtOnce, EndsAtTheFirstTest) {
    SimSetup setup;
    setup.set("FRAMES", "grey:100;cells:16000:50;again");  // a screen that never calms
    CaptureServe serve(setup);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 320 200"), "1"));
    setup.clear_log();
    int waited = settle_result(serve.request("2 settle " + GetParam().arguments), "2");
    // Zero or more, and not the -1 that means there is no stream yet.
    EXPECT_GE(waited, 0);
    EXPECT_LT(waited, 100);
    EXPECT_FALSE(has_pause(setup.log()));
}

// A MAX of zero or less is used up at the first test, whatever CALM asks for; a negative CALM is
// already met; a negative MIN makes no pause. Words in place of numbers end at once too, and are
// no usage error.
INSTANTIATE_TEST_SUITE_P(Arguments, SettleAtOnce,
                         testing::Values(ImmediateCase{"MaxZero", "0 500 0"},
                                         ImmediateCase{"NegativeMinNegativeMax", "-200 500 -1"},
                                         ImmediateCase{"NegativeCalm", "0 -1 5000"},
                                         ImmediateCase{"NegativeMax", "0 100000 -5"},
                                         ImmediateCase{"Letters", "soon calm later"}),
                         case_name<ImmediateCase>);

TEST(Settle, ARunningStreamWithoutFramesIsCalmOnceCalmHasPassed) {
    SimSetup setup;
    setup.set("FRAMES", "grey:100;end");
    CaptureServe serve(setup);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 320 200"), "1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The one stamp is 400 ms old: calm for 300 ms already.
    int waited = settle_result(serve.request("2 settle 0 300 5000"), "2");
    EXPECT_LT(waited, 100);
    waited = settle_result(serve.request("3 settle 0 1000 5000"), "3");
    // The stamp is already over 400 ms old, so about 600 of the 1000 ms remain. The lower bound
    // leaves room for delays between the requests; the upper one shows that calm is counted from
    // the stamp and not from the request.
    EXPECT_GT(waited, 300);
    EXPECT_LT(waited, 1000);
}

TEST(Settle, TooFewArgumentsIsAUsageError) {
    SimSetup setup;
    CaptureServe serve(setup);
    // MAX is missing here. The error carries the request's ID and the session goes on: the same
    // process answers the next request, with -1 because no shot was taken.
    EXPECT_EQ(serve.request("1 settle 0 100"), "1 err settle : MIN CALME MAX");
    EXPECT_EQ(serve.request("2 settle 0 100 200 9 9"), "2 ok -1") << "further arguments ignored";
}

}  // namespace
