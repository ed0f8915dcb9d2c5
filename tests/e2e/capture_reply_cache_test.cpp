// What a shot shows when the screen changes between shots or the stream is
// enlarged: always the newest frame, at the size and quality asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/capture_serve.h"
#include "tests/support/resident_memory.h"

namespace {

struct ShotOutcome {
    int width = 0;
    int height = 0;
    int quantizer = 0;
    int grey = -1;  // at the middle
};

ShotOutcome shot_outcome(CaptureServe& serve, const std::string& id, const std::string& arguments) {
    std::string reply = serve.request(id + " shot " + arguments);
    auto jpeg = shot_bytes(reply, id);
    EXPECT_TRUE(jpeg) << reply.substr(0, 80);
    if (!jpeg) return {};
    auto picture = decode_jpeg(*jpeg);
    EXPECT_TRUE(picture);
    if (!picture) return {};
    return {picture->width, picture->height, first_quantizer(*jpeg).value_or(0),
            picture->at(picture->width / 2, picture->height / 2)[1]};
}

bool near(int grey, int wanted) { return std::abs(grey - wanted) <= 3; }

// One shot in a session whose screen goes grey 40, then 120 and then 200, a
// frame every 1.5 s. A new frame step asks again until the shot shows it: after
// the last frame nothing comes any more, so a reply kept from before would be
// shown for good.
struct CacheStep {
    std::string name;
    std::string arguments;  // of shot
    bool new_frame_before;
    int grey;
    int width, height, quantizer;  // the quantizer of quality 0.75 is 8, of 0.3 it is 27
};

const std::vector<CacheStep> cache_steps = {
    {"First", "320 200", false, 40, 320, 200, 8},
    {"SameSizeAndQualityRepeated", "320 200", false, 40, 320, 200, 8},
    {"SameQualityWrittenOut", "320 200 0.75", false, 40, 320, 200, 8},
    {"OtherSize", "160 100", false, 40, 160, 100, 8},
    {"OtherQuality", "320 200 0.3", false, 40, 320, 200, 27},
    {"SameAfterANewFrame", "320 200", true, 120, 320, 200, 8},
    {"OtherSizeKeptForTheOlderFrame", "160 100", false, 120, 160, 100, 8},
    {"OtherQualityKeptForTheOlderFrame", "320 200 0.3", false, 120, 320, 200, 27},
    {"AlternatingSizes", "160 100", false, 120, 160, 100, 8},
    {"AlternatingSizesBack", "320 200", false, 120, 320, 200, 8},
    {"OtherQualityAfterANewFrame", "320 200 0.3", true, 200, 320, 200, 27},
    {"SizeKeptForTheOlderFrame", "320 200", false, 200, 320, 200, 8},
    {"LargerSizeEnlargesTheStream", "640 400", false, 200, 640, 400, 8},
    {"SmallerAgainOnTheLargerStream", "320 200", false, 200, 320, 200, 8},
};

TEST(ShotReplyCache, NeverShowsAFrameOlderThanTheNewest) {
    SimSetup setup;
    setup.set("FRAMES", "grey:40;grey:120;grey:200;end").set("FRAME_MS", "1500");
    CaptureServe serve(setup);
    int id = 1;
    for (const CacheStep& step : cache_steps) {
        SCOPED_TRACE(step.name);
        ShotOutcome outcome = shot_outcome(serve, std::to_string(id++), step.arguments);
        for (int tries = 0; step.new_frame_before && !near(outcome.grey, step.grey) && tries < 100; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            outcome = shot_outcome(serve, std::to_string(id++), step.arguments);
        }
        EXPECT_TRUE(near(outcome.grey, step.grey)) << outcome.grey;
        EXPECT_EQ(outcome.width, step.width);
        EXPECT_EQ(outcome.height, step.height);
        EXPECT_EQ(outcome.quantizer, step.quantizer);
    }
}

// On a screen that stays as it is, every size asked for is a reply of the same
// frame; only a few of them are kept.
TEST(ShotReplyCache, ShotsOfManySizesDoNotGrowTheSession) {
    SimSetup setup;
    setup.set("FRAMES", "quads;end");
    CaptureServe serve(setup);
    auto shoot = [&](int first, int count) {
        for (int width = first; width < first + count; ++width) {
            std::string id = std::to_string(width);
            ASSERT_TRUE(shot_bytes(serve.request(id + " shot " + std::to_string(width) + " 500"), id));
        }
    };
    // The stream at its largest from the start, so that no shot enlarges it.
    ASSERT_TRUE(shot_bytes(serve.request("0 shot 1600 500"), "0"));
    shoot(400, 200);
    long before = resident_kib(serve.pid());
    shoot(600, 600);  // replies of 10 KiB and more each
    long after = resident_kib(serve.pid());
    EXPECT_LT(after - before, 2048) << before << " KiB, then " << after << " KiB";
}

// The quarters meet at x = 640 and y = 400 of a 1280 x 800 picture. Scaled up
// from the 160 x 100 frame of the first shot, the edges would blur over eight
// pixels; a frame made at the new size keeps them sharp up to the two pixels
// on each side that the decoder's chroma smoothing blends.
TEST(ShotAfterEnlargement, ShowsAFrameMadeAtTheNewSize) {
    SimSetup setup;
    setup.set("FRAMES", "quads").set("FRAME_MS", "60000");
    CaptureServe serve(setup);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 160 100"), "1"));
    auto jpeg = shot_bytes(serve.request("2 shot 1280 800"), "2");
    ASSERT_TRUE(jpeg);
    auto picture = decode_jpeg(*jpeg);
    ASSERT_TRUE(picture);
    expect_colour(*picture, 637, 200, 255, 0, 0, 10);
    expect_colour(*picture, 642, 200, 0, 255, 0, 10);
    expect_colour(*picture, 200, 397, 255, 0, 0, 10);
    expect_colour(*picture, 200, 402, 0, 0, 255, 10);
}

}  // namespace
