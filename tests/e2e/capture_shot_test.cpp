// shot: argument checks, sizes, quality, and what the JPEG holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/e2e/capture_serve.h"
#include "tests/e2e/sim_run.h"

namespace {

using Lines = std::vector<std::string>;

// For accepted rows the arguments are also parsed for the expected size, so they must be two plain
// numbers with one space between them.
struct SizeCase {
    std::string name;
    std::string arguments;
    bool accepted;
};

class ShotSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ShotSize, AcceptsOnly16To8192) {
    SimSetup setup;
    setup.set("FRAME_MS", "60000");  // one frame: an 8192 x 8192 picture is 256 MiB
    CaptureServe serve(setup);
    // The largest case has 8192 x 8192 = 67,108,864 pixels to make, encode and send, hence 60 s
    // here and not the default 20.
    std::string reply = serve.request("1 shot " + GetParam().arguments, std::chrono::seconds(60));
    if (!GetParam().accepted) {
        EXPECT_EQ(reply, "1 err taille de capture invalide");
        EXPECT_EQ(setup.log(), Lines{}) << "refused before any capture call";
        return;
    }
    auto jpeg = shot_bytes(reply, "1");
    ASSERT_TRUE(jpeg) << reply.substr(0, 80);
    auto picture = decode_jpeg(*jpeg);
    ASSERT_TRUE(picture);
    // atoi stops at the first character that is no digit and skips leading spaces: "16 16" gives
    // the width from its start and the height from the space onwards.
    int width = std::atoi(GetParam().arguments.c_str());
    int height = std::atoi(GetParam().arguments.substr(GetParam().arguments.find(' ')).c_str());
    EXPECT_EQ(picture->width, width);
    EXPECT_EQ(picture->height, height);
}

// The refused rows just outside the range (15 and 8193) keep the other side at a valid 100, so
// each one tests a single bound of a single side.
INSTANTIATE_TEST_SUITE_P(Sizes, ShotSize,
                         testing::Values(SizeCase{"Smallest", "16 16", true}, SizeCase{"Largest", "8192 8192", true},
                                         SizeCase{"WidthBelow", "15 100", false},
                                         SizeCase{"HeightBelow", "100 15", false},
                                         SizeCase{"WidthAbove", "8193 100", false},
                                         SizeCase{"HeightAbove", "100 8193", false},
                                         SizeCase{"WidthInLetters", "large 100", false},
                                         SizeCase{"Negative", "-640 480", false}),
                         case_name<SizeCase>);

// A missing argument gets the usage line, not the invalid size message, even though the 100 that
// is given would be a valid width.
TEST(Shot, TooFewArgumentsIsAUsageError) {
    SimSetup setup;
    CaptureServe serve(setup);
    EXPECT_EQ(serve.request("1 shot 100"), "1 err shot : LARGEUR HAUTEUR [QUALITÉ]");
    EXPECT_EQ(serve.request("2 shot"), "2 err shot : LARGEUR HAUTEUR [QUALITÉ]");
    EXPECT_EQ(setup.log(), Lines{});
}

TEST(Shot, NeedsNoAccessibilityTrust) {
    SimSetup setup;
    setup.set("TRUSTED", "0");
    CaptureServe serve(setup);
    EXPECT_TRUE(shot_bytes(serve.request("1 shot 320 200"), "1"));
    EXPECT_EQ(serve.request("2 settle 0 0 0"), "2 ok 0");
    // rfind with position 0 returns 0 only for a line that starts with the text, so this fails if
    // the trust state was so much as queried, not just if it led to a refusal.
    for (const std::string& line : setup.log()) EXPECT_NE(line.rfind("trusted?", 0), 0u) << line;
}

TEST(Shot, WithoutACaptureFacilityTheSizeIsStillCheckedFirst) {
    SimSetup setup;
    setup.set("CAPTURE", "0");
    CaptureServe serve(setup);
    // 15 is refused for its size although no capture could follow; 16 x 16 passes that check and
    // only then meets the absent facility.
    EXPECT_EQ(serve.request("1 shot 15 16"), "1 err taille de capture invalide");
    EXPECT_EQ(serve.request("2 shot 16 16"), "2 unsupported ScreenCaptureKit absent (macOS 12.3 ou plus récent)");
    EXPECT_EQ(setup.log(), Lines{});
}

TEST(Shot, OneShotModeKnowsNeitherShotNorSettle) {
    struct Row {
        Lines args;
        const char* trusted;
        int status;
        const char* err;
    };
    // Without trust the same arguments end with status 3 and not 1: the permission is checked
    // before the command's name is found to be unknown. In a serve session, shot and settle work
    // without it.
    for (const Row& row : {Row{{"shot", "100", "100"}, "1", 1, "Commande inconnue.\n"},
                           Row{{"shot", "100", "100"}, "0", 3, "permission:accessibilite\n"},
                           Row{{"settle", "0", "0", "0"}, "1", 1, "Commande inconnue.\n"},
                           Row{{"settle", "0", "0", "0"}, "0", 3, "permission:accessibilite\n"}}) {
        SimSetup setup;
        setup.set("TRUSTED", row.trusted);
        Outcome outcome = run_sim(setup, row.args);
        EXPECT_EQ(outcome.exit_status, row.status) << row.args[0];
        EXPECT_EQ(outcome.err, row.err) << row.args[0];
        EXPECT_EQ(outcome.out, "") << row.args[0];
    }
}

// The quality the JPEG was made with, read back from its first quantizer:
// the encoder scales the standard luminance table, whose first value is 16,
// by 5000 / q below 50 and by 200 - 2 q above.
int first_quantizer_at(int percent) {
    // At 75 the scale is 200 - 150 = 50 and the result (800 + 50) / 100 = 8; at 30 it is 5000 / 30
    // = 166, giving (2656 + 50) / 100 = 27.
    int scale = percent < 50 ? 5000 / percent : 200 - percent * 2;
    // Adding 50 rounds the division by 100 to the nearest. The lower bound matters at 100 percent:
    // the scale is 0 there, and a JPEG quantizer cannot be 0, so 1 is expected.
    return std::max(1, std::min(255, (16 * scale + 50) / 100));
}

struct QualityCase {
    std::string name;
    std::string argument;  // empty: none
    int percent;
};

class ShotQuality : public testing::TestWithParam<QualityCase> {};

TEST_P(ShotQuality, IsUsedWhenAboveZeroAndAtMostOne) {
    SimSetup setup;
    setup.set("FRAMES", "quads");
    CaptureServe serve(setup);
    // Without an argument not even the separating space is added, so the line ends right after the
    // height.
    std::string line = "1 shot 320 200" + (GetParam().argument.empty() ? "" : " " + GetParam().argument);
    auto jpeg = shot_bytes(serve.request(line), "1");
    ASSERT_TRUE(jpeg);
    // The left side is an optional: a JPEG in which no quantizer is found compares unequal and
    // fails the test.
    EXPECT_EQ(first_quantizer(*jpeg), first_quantizer_at(GetParam().percent));
}

// Unusable values fall back to 75 percent instead of failing the shot. Zero is outside the range
// and one inside it; with further arguments, only the first after the size counts.
INSTANTIATE_TEST_SUITE_P(Qualities, ShotQuality,
                         testing::Values(QualityCase{"Absent", "", 75}, QualityCase{"Zero", "0", 75},
                                         QualityCase{"Negative", "-0.5", 75}, QualityCase{"AboveOne", "1.5", 75},
                                         QualityCase{"Letters", "best", 75}, QualityCase{"One", "1", 100},
                                         QualityCase{"PointThree", "0.3", 30},
                                         QualityCase{"FurtherArgumentsIgnored", "0.3 0.9 x", 30}),
                         case_name<QualityCase>);

// JPEG keeps flat colours within a few levels.
void expect_colour(const Picture& picture, int x, int y, int red, int green, int blue) {
    ::expect_colour(picture, x, y, red, green, blue, 8);
}

TEST(Shot, AFrameOfTheAskedSizeKeepsItsColours) {
    SimSetup setup;
    setup.set("FRAMES", "solid:3080C0");
    CaptureServe serve(setup);
    auto jpeg = shot_bytes(serve.request("1 shot 640 360"), "1");
    ASSERT_TRUE(jpeg);
    auto picture = decode_jpeg(*jpeg);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 640);
    ASSERT_EQ(picture->height, 360);
    // The corners and the middle: 639 and 359 are the last column and row, so an edge left
    // unfilled shows up.
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {320, 180}, {0, 359}, {639, 359}})
        expect_colour(*picture, x, y, 0x30, 0x80, 0xC0);
}

TEST(Shot, ASmallerOrOtherAspectIsTheWholeFrameStretched) {
    SimSetup setup;
    setup.set("FRAMES", "quads");
    CaptureServe serve(setup);
    // The rows below meet a session that already has a shot of 1280 x 720: the first repeats that
    // size, the others change the size, the aspect or both.
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 1280 720"), "1"));
    struct Row {
        int width, height;
    };
    int id = 2;
    for (Row row : {Row{1280, 720}, Row{800, 800}, Row{200, 600}, Row{640, 360}, Row{64, 48}}) {
        std::string sid = std::to_string(id++);
        auto jpeg = shot_bytes(serve.request(sid + " shot " + std::to_string(row.width) + " " +
                                             std::to_string(row.height)),
                               sid);
        ASSERT_TRUE(jpeg);
        auto picture = decode_jpeg(*jpeg);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width, row.width);
        ASSERT_EQ(picture->height, row.height);
        // Each quarter's middle, wherever the aspect put it.
        int left = row.width / 4, right = row.width * 3 / 4, top = row.height / 4, bottom = row.height * 3 / 4;
        // For 200 x 600 the points are x 50 and 150, y 150 and 450. Had the aspect been kept, the
        // picture would be about 112 rows high in the middle, and all four points would miss it.
        expect_colour(*picture, left, top, 255, 0, 0);
        expect_colour(*picture, right, top, 0, 255, 0);
        expect_colour(*picture, left, bottom, 0, 0, 255);
        expect_colour(*picture, right, bottom, 255, 255, 255);
    }
}

struct FrameKindCase {
    std::string name;
    std::string frames;
    std::string reply_start;  // "1 ok " or the whole error reply
    // The time between frames. At 400 the third frame of a script comes about 800 ms after the
    // first, at 1000 the second is still within the 1.5 s limit, and at 1800 it is too late.
    std::string frame_ms = "20";
};

class ShotFrameKinds : public testing::TestWithParam<FrameKindCase> {};

// Only complete screen frames with pixels count; the rest pass unseen.
TEST_P(ShotFrameKinds, OnlyCompleteScreenFramesBecomeTheShot) {
    SimSetup setup;
    setup.set("FRAMES", GetParam().frames).set("FRAME_MS", GetParam().frame_ms);
    CaptureServe serve(setup);
    std::string reply = serve.request("1 shot 320 200");
    // "1 ok " only marks the rows that expect a picture; any other value is compared with the
    // whole reply.
    if (GetParam().reply_start != "1 ok ") {
        EXPECT_EQ(reply, GetParam().reply_start);
        return;
    }
    auto jpeg = shot_bytes(reply, "1");
    ASSERT_TRUE(jpeg) << reply;
    auto picture = decode_jpeg(*jpeg);
    ASSERT_TRUE(picture);
    // Rows that expect a picture must therefore have grey:200 as their first usable frame.
    expect_colour(*picture, 160, 100, 200, 200, 200);
}

// The row without pixel memory has another message than the rest: its frame ends the wait like a
// usable one, and the failure comes only when it is encoded.
INSTANTIATE_TEST_SUITE_P(
    Frames, ShotFrameKinds,
    testing::Values(FrameKindCase{"SkippedUntilAComplete", "incomplete;nostatus;noimage;audio;grey:200", "1 ok "},
                    FrameKindCase{"NeverComplete", "incomplete", "1 err aucune image reçue de l'écran"},
                    FrameKindCase{"WithoutStatus", "nostatus", "1 err aucune image reçue de l'écran"},
                    FrameKindCase{"WithoutPicture", "noimage", "1 err aucune image reçue de l'écran"},
                    FrameKindCase{"AudioOnly", "audio", "1 err aucune image reçue de l'écran"},
                    FrameKindCase{"WithoutPixelMemory", "nopixels", "1 err encodage JPEG impossible"}),
    case_name<FrameKindCase>);

// The first complete frame ends the first shot's wait when it comes, as long
// as that is within 1.5 s of the start.
INSTANTIATE_TEST_SUITE_P(
    FirstFrameLate, ShotFrameKinds,
    testing::Values(FrameKindCase{"AfterIncompleteOnes", "incomplete;incomplete;grey:200", "1 ok ", "400"},
                    FrameKindCase{"WithinTheLimit", "incomplete;grey:200", "1 ok ", "1000"},
                    FrameKindCase{"AfterTheLimit", "incomplete;grey:200", "1 err aucune image reçue de l'écran",
                                  "1800"}),
    case_name<FrameKindCase>);

// The picture goes out in one write of its own, past the standard output's
// buffer; a host that no longer reads still ends the session with status 1.
// (A host that closes its end is seen gone at once, before any reply.)
TEST(Shot, AReplyToAHostThatStoppedReadingEndsTheSession) {
    SimSetup setup;
    // A socket can be shut for reading while it stays open, which this case depends on.
    CaptureServe serve(setup, std::nullopt, OutputKind::socket);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 320 200"), "1"));
    serve.shut_output_for_reading();
    // Sent without waiting, since no reply can be read any more and request would throw.
    serve.send("2 shot 320 200");
    EXPECT_EQ(serve.end(), 1);
}

// The refusal costs only its own request: the next shot succeeds, and the session ends with status
// 0 once its input ends.
TEST(Shot, AFailedShotLeavesTheSessionUsable) {
    SimSetup setup;
    CaptureServe serve(setup);
    EXPECT_EQ(serve.request("1 shot 8193 10"), "1 err taille de capture invalide");
    EXPECT_TRUE(shot_bytes(serve.request("2 shot 320 200"), "2"));
    EXPECT_EQ(serve.end(), 0);
}

}  // namespace
