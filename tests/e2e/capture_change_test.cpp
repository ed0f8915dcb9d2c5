// change: the wait for the screen, or a region of it, to differ from the last
// shot, and the box of what changed, on frames whose pixels are known.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/capture_serve.h"

namespace {

using Lines = std::vector<std::string>;

struct Seen {
    int changed = -1, x = -1, y = -1, width = -1, height = -1, after_ms = -1;
};

// "ID ok CHANGED X Y WIDTH HEIGHT MS" read back; all -1 when it is not that.
Seen seen_in(const std::string& reply, const std::string& id) {
    Seen seen;
    std::string format = id + " ok %d %d %d %d %d %d%n";
    int used = 0;
    if (std::sscanf(reply.c_str(), format.c_str(), &seen.changed, &seen.x, &seen.y, &seen.width, &seen.height,
                    &seen.after_ms, &used) != 6 ||
        static_cast<size_t>(used) != reply.size())
        return {};
    return seen;
}

// Grey 100, then after a frame period the first row of luminance cells
// lighter: in a 320 x 200 frame, pixels 1 to 319 of rows 1 and 2.
void first_row_changes(SimSetup& setup, const std::string& display = "320x200") {
    setup.set("DISPLAY", display).set("FRAMES", "grey:100;cells:160:20;end").set("FRAME_MS", "300");
}

TEST(Change, ABoxOfWhatDiffersFromTheLastShotAndWhen) {
    SimSetup setup;
    first_row_changes(setup);
    CaptureServe serve(setup);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 320 200"), "1"));
    std::string reply = serve.request("2 change 3000");
    Seen seen = seen_in(reply, "2");
    EXPECT_EQ(seen.changed, 1) << reply;
    EXPECT_EQ(std::vector<int>({seen.x, seen.y, seen.width, seen.height}), std::vector<int>({1, 1, 319, 2}));
    // The changed frame comes a period after the first one.
    EXPECT_GE(seen.after_ms, 150) << reply;
    EXPECT_LT(seen.after_ms, 3000) << reply;
    // Still measured against that shot: the same box at once.
    Seen again = seen_in(serve.request("3 change 3000"), "3");
    EXPECT_EQ(std::vector<int>({again.changed, again.x, again.y, again.width, again.height}),
              std::vector<int>({1, 1, 1, 319, 2}));
    EXPECT_LT(again.after_ms, 100);
    // A new shot is the new reference: nothing differs until the timeout.
    ASSERT_TRUE(shot_bytes(serve.request("4 shot 320 200"), "4"));
    Seen calm = seen_in(serve.request("5 change 400"), "5");
    EXPECT_EQ(std::vector<int>({calm.changed, calm.x, calm.y, calm.width, calm.height}),
              std::vector<int>({0, 0, 0, 0, 0}));
    EXPECT_GE(calm.after_ms, 400);
}

TEST(Change, ARegionSeesOnlyWhatChangesWithinIt) {
    SimSetup setup;
    first_row_changes(setup);
    CaptureServe serve(setup);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 320 200"), "1"));
    // Below the first row: the change is not seen.
    Seen below = seen_in(serve.request("2 change 700 0 10 320 190"), "2");
    EXPECT_EQ(below.changed, 0);
    EXPECT_GE(below.after_ms, 700);
    // Across it: only its part within the region.
    Seen across = seen_in(serve.request("3 change 0 10 0 5 10"), "3");
    EXPECT_EQ(std::vector<int>({across.changed, across.x, across.y, across.width, across.height}),
              std::vector<int>({1, 10, 1, 5, 2}));
}

TEST(Change, TheBoxIsInScreenPixelsWhateverTheShotsSize) {
    // Frames of 320 x 180 for a screen of 1920 x 1080: the first row of cells
    // is pixels 1 to 319 of rows 0 and 1, one sixth of the screen's pixels.
    SimSetup setup;
    first_row_changes(setup, "1920x1080");
    CaptureServe serve(setup);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 320 180"), "1"));
    Seen seen = seen_in(serve.request("2 change 3000"), "2");
    EXPECT_EQ(std::vector<int>({seen.changed, seen.x, seen.y, seen.width, seen.height}),
              std::vector<int>({1, 6, 0, 1914, 12}));
}

TEST(Change, BadArgumentsAndNoStreamFailWithTheirMessage) {
    SimSetup setup;
    first_row_changes(setup);
    CaptureServe serve(setup);
    EXPECT_EQ(serve.request("1 change 100"), "1 err aucune capture en cours : prenez d'abord une capture (shot)");
    EXPECT_EQ(setup.log(), Lines{}) << "no capture call before a shot";
    EXPECT_EQ(serve.request("2 change"), "2 err change : DÉLAI [X Y LARGEUR HAUTEUR]");
    EXPECT_EQ(serve.request("3 change 10 1 2"), "3 err change : DÉLAI [X Y LARGEUR HAUTEUR]");
    for (const char* region : {"300 0 30 10", "0 0 0 10", "-1 0 10 10", "0 190 10 11"})
        EXPECT_EQ(serve.request(std::string("4 change 10 ") + region), "4 err change : zone hors de l'écran (320x200)")
            << region;
}

}  // namespace
