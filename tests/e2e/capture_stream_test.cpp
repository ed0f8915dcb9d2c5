// The capture stream as the serve client sees it: when a shot starts or
// enlarges the stream, which platform calls that makes, and every way the
// start can fail.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/case_name.h"
#include "tests/e2e/capture_serve.h"
#include "tests/support/resident_memory.h"

namespace {

using Lines = std::vector<std::string>;

// The exact log line for creating the stream: display 1, the size of the first shot, at most one
// frame every 1/20 s and the cursor drawn in.
const std::string create_1280x720 =
    "stream create display=1 1280x720 interval=1/20 cursor=yes";
// The complete call sequence of a first shot, in order. It copies create_1280x720 and therefore
// has to stay below it, because constants in one source file are initialised from top to bottom.
const Lines start_1280x720 = {"screen? yes", "displays?", "main display id", create_1280x720,
                              "stream add output screen queue=morvik.capture", "stream start"};

// Counts lines equal to the whole text, not lines that contain it; each comparison adds 0 or 1.
int count_of(const Lines& lines, const std::string& wanted) {
    int n = 0;
    for (const std::string& line : lines) n += line == wanted;
    return n;
}

// A shot that fits the stream in both dimensions is made from the frames already arriving.
// Clearing the log after the start leaves just what the three later shots cause, which must be
// nothing.
TEST(CaptureStream, FirstShotStartsTheStreamAndSmallerShotsMakeNoCall) {
    SimSetup setup;
    CaptureServe serve(setup);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 1280 720"), "1"));
    EXPECT_EQ(setup.log(), start_1280x720);

    setup.clear_log();
    ASSERT_TRUE(shot_bytes(serve.request("2 shot 1280 720"), "2"));
    ASSERT_TRUE(shot_bytes(serve.request("3 shot 640 700"), "3"));
    ASSERT_TRUE(shot_bytes(serve.request("4 shot 16 16"), "4"));
    EXPECT_EQ(setup.log(), Lines{}) << "not even the permission test";
}

// One larger dimension is enough to reconfigure, and the stream then takes the requested size as
// it is, not the larger of each dimension: after 1280 x 720, a shot of 1920 x 600 gives 1920 x 600
// and not 1920 x 720. The permission is tested again before each update.
TEST(CaptureStream, EachLargerDimensionReconfiguresToTheRequestedSize) {
    SimSetup setup;
    CaptureServe serve(setup);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 1280 720"), "1"));
    setup.clear_log();
    ASSERT_TRUE(shot_bytes(serve.request("2 shot 1920 600"), "2"));
    EXPECT_EQ(setup.log(), (Lines{"screen? yes", "stream update 1920x600"}));
    setup.clear_log();
    // 720 is more than the 600 the stream now has.
    ASSERT_TRUE(shot_bytes(serve.request("3 shot 1280 720"), "3"));
    EXPECT_EQ(setup.log(), (Lines{"screen? yes", "stream update 1280x720"}));
    setup.clear_log();
    ASSERT_TRUE(shot_bytes(serve.request("4 shot 1280 720"), "4"));
    EXPECT_EQ(setup.log(), Lines{});
}

// A refused permission test is followed by a second question, whether the screen can be reached at
// all. Reachable means that the permission is what is missing, so the status is perm. settle
// answers -1 when there is no stream.
TEST(CaptureStream, RefusedScreenRecordingIsAPermissionFailureBeforeAnyStreamCall) {
    SimSetup setup;
    setup.set("SCREEN", "0");
    CaptureServe serve(setup);
    EXPECT_EQ(serve.request("1 shot 800 600"), "1 perm permission:ecran");
    EXPECT_EQ(setup.log(), (Lines{"screen? no", "screen reachable? yes"}));
    EXPECT_EQ(serve.request("2 settle 0 0 100"), "2 ok -1") << "no stream was recorded";
}

// The same refusal as above, but the second question fails, so its message is passed on with
// status err and the user is not sent to grant a permission that would not help.
TEST(CaptureStream, ADesktopThatCannotBeReachedIsAnErrorNotAMissingPermission) {
    SimSetup setup;
    setup.set("SCREEN", "0").set("UNREACHABLE", "bureau injoignable");
    CaptureServe serve(setup);
    EXPECT_EQ(serve.request("1 shot 800 600"), "1 err bureau injoignable");
    EXPECT_EQ(setup.log(), (Lines{"screen? no", "screen reachable? no"}));
    EXPECT_EQ(serve.request("2 settle 0 0 100"), "2 ok -1") << "no stream was recorded";
    // Asked again at the next shot: nothing of the failure was kept.
    setup.clear_log();
    EXPECT_EQ(serve.request("3 shot 16 16"), "3 err bureau injoignable");
    EXPECT_EQ(setup.log(), (Lines{"screen? no", "screen reachable? no"}));
}

TEST(CaptureStream, WithoutTheMainDisplayTheFirstListedIsCaptured) {
    struct Row {
        const char* displays;
        const char* captured;
    };
    // The main display is 1. It is missing from "5,6" and "9", so the first entry is taken; in
    // "4,1,7" it is present but not first, and must win over 4.
    for (Row row : {Row{"5,6", "display=5"}, Row{"4,1,7", "display=1"}, Row{"9", "display=9"}}) {
        SimSetup setup;
        setup.set("DISPLAYS", row.displays).set("MAIN_ID", "1");
        CaptureServe serve(setup);
        ASSERT_TRUE(shot_bytes(serve.request("1 shot 320 200"), "1")) << row.displays;
        EXPECT_EQ(count_of(setup.log(), std::string("stream create ") + row.captured +
                                            " 320x200 interval=1/20 cursor=yes"),
                  1)
            << row.displays;
    }
}

// A first shot whose start fails: the reply, and that the next shot of the
// same size tries again from the start (nothing was recorded).
struct StartFailure {
    std::string name;
    // Name and value pairs applied to the simulated desktop before the session starts.
    std::vector<std::pair<std::string, std::string>> settings;
    std::string reply;  // after the request id
};

class CaptureStartFailure : public testing::TestWithParam<StartFailure> {};

TEST_P(CaptureStartFailure, RepliesWithItsStatusAndMessage) {
    SimSetup setup;
    for (const auto& [name, value] : GetParam().settings) setup.set(name, value);
    CaptureServe serve(setup);
    EXPECT_EQ(serve.request("1 shot 320 200"), "1 " + GetParam().reply);
    setup.clear_log();
    EXPECT_EQ(serve.request("2 shot 320 200"), "2 " + GetParam().reply);
    // The log was cleared after the first failure, so its front is the first call of the second
    // shot. A stream kept from the failed start would have skipped the permission test.
    EXPECT_EQ(setup.log().front(), "screen? yes") << "the second shot starts over";
}

// Longer than the 299 bytes a reply carries of a message, so the cut is visible.
const std::string long_message(400, 'x');

// A refusal is recognised by its kind and not by its wording: the same French sentence sent as an
// ordinary error stays err. An error without text gets a fallback, "erreur" or "flux refusé"
// depending on the step. In the invalid UTF-8 row, C3 needs a continuation byte and 28 is none, so
// the whole message is replaced. The line feed and the carriage return each become a blank,
// because a reply must stay one line.
INSTANTIATE_TEST_SUITE_P(
    Answers, CaptureStartFailure,
    testing::Values(
        StartFailure{"ContentDeclined", {{"CONTENT", "declined"}}, "perm permission:ecran"},
        StartFailure{"ContentError", {{"CONTENT", "error:Contenu indisponible"}},
                     "err Contenu indisponible"},
        StartFailure{"AnErrorThatReadsAsARefusalIsNoRefusal",
                     {{"CONTENT", "error:L'utilisateur a refusé la capture."}},
                     "err L'utilisateur a refusé la capture."},
        StartFailure{"ContentErrorWithoutMessage", {{"CONTENT", "error"}}, "err erreur"},
        StartFailure{"NoDisplay", {{"DISPLAYS", "none"}}, "err aucun écran"},
        StartFailure{"AddOutputError", {{"ADD_OUTPUT", "error:Sortie refusée"}}, "err Sortie refusée"},
        StartFailure{"AddOutputErrorWithoutMessage", {{"ADD_OUTPUT", "error"}}, "err flux refusé"},
        StartFailure{"AddOutputFailsWithoutError", {{"ADD_OUTPUT", "fail"}}, "err flux refusé"},
        StartFailure{"StartDeclined", {{"START", "declined"}}, "perm permission:ecran"},
        StartFailure{"StartError", {{"START", "error:Démarrage impossible"}},
                     "err Démarrage impossible"},
        StartFailure{"LongMessageCutTo299Bytes", {{"START", "error:" + long_message}},
                     "err " + long_message.substr(0, 299)},
        StartFailure{"MessageNotUtf8", {{"START", "error:bad \xC3\x28 bytes"}}, "err erreur"},
        StartFailure{"MessageLineBreaksStayOnOneLine", {{"START", "error:ligne 1\nligne 2\r"}},
                     "err ligne 1 ligne 2 "}),
    case_name<StartFailure>);

// The waits that run out, each after its own limit, with its own message.
INSTANTIATE_TEST_SUITE_P(
    TimeLimits, CaptureStartFailure,
    testing::Values(StartFailure{"ContentNeverAnswers", {{"CONTENT", "silent"}}, "err écrans : délai dépassé"},
                    StartFailure{"StartNeverAnswers", {{"START", "silent"}}, "err flux : délai dépassé"}),
    case_name<StartFailure>);

// The START answers are used in turn, one for each start. The log is not cleared in between, so
// two "stream start" lines mean one refused start and one new attempt.
TEST(CaptureStream, ARefusedStartIsForgottenAndTheNextShotSucceeds) {
    SimSetup setup;
    setup.set("START", "declined;ok");
    CaptureServe serve(setup);
    EXPECT_EQ(serve.request("1 shot 320 200"), "1 perm permission:ecran");
    EXPECT_EQ(serve.request("2 settle 0 0 100"), "2 ok -1");
    EXPECT_TRUE(shot_bytes(serve.request("3 shot 320 200"), "3"));
    EXPECT_EQ(count_of(setup.log(), "stream start"), 2);
}

// Unlike a refused start, a stream that started but sent no frame is kept. The first shot waits at
// least 1.5 s before it gives up; the second finds the stream recorded, makes no call and has a
// slightly different message. settle then gives something other than -1.
TEST(CaptureStream, NoFirstFrameFailsButKeepsTheStreamRecorded) {
    SimSetup setup;
    setup.set("FRAMES", "end");
    CaptureServe serve(setup);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(serve.request("1 shot 320 200"), "1 err aucune image reçue de l'écran");
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    setup.clear_log();
    EXPECT_EQ(serve.request("2 shot 320 200"), "2 err aucune image de l'écran");
    EXPECT_EQ(setup.log(), Lines{}) << "the recorded stream is used as it is";
    EXPECT_NE(serve.request("3 settle 0 0 100"), "3 ok -1");
}

// update_answer is how the platform answers the size change; reply is what follows the request id.
struct ReconfigureFailure {
    std::string name;
    std::string update_answer;
    std::string reply;
};

class CaptureReconfigureFailure : public testing::TestWithParam<ReconfigureFailure> {};

// The first shot creates the stream at 320 x 200 and the second needs an update, which fails. The
// third fits the old size and must succeed without a platform call, so a failed update does not
// cost the session its running stream.
TEST_P(CaptureReconfigureFailure, RepliesAndKeepsTheOldSize) {
    SimSetup setup;
    setup.set("UPDATE", GetParam().update_answer);
    CaptureServe serve(setup);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 320 200"), "1"));
    EXPECT_EQ(serve.request("2 shot 640 400"), "2 " + GetParam().reply);
    setup.clear_log();
    EXPECT_TRUE(shot_bytes(serve.request("3 shot 320 200"), "3"));
    EXPECT_EQ(setup.log(), Lines{}) << "still recorded at 320 x 200";
}

// An update that gets no answer ends with the same timeout message as a start that gets none.
INSTANTIATE_TEST_SUITE_P(
    Answers, CaptureReconfigureFailure,
    testing::Values(
        // A user's refusal is no permission failure here: the stream had been allowed.
        ReconfigureFailure{"Declined", "declined", "err L'utilisateur a refusé la capture."},
        ReconfigureFailure{"Error", "error:Taille refusée", "err Taille refusée"},
        ReconfigureFailure{"ErrorWithoutMessage", "error", "err erreur"},
        ReconfigureFailure{"NeverAnswers", "silent", "err flux : délai dépassé"}),
    case_name<ReconfigureFailure>);

TEST(CaptureStream, AfterAStopTheNextShotStartsANewStream) {
    SimSetup setup;
    setup.set("FRAMES", "grey:50;stop;grey:200");
    CaptureServe serve(setup);
    ASSERT_TRUE(shot_bytes(serve.request("1 shot 320 200"), "1"));
    // Polls for up to 200 x 10 ms, about 2 s, rather than sleeping a fixed time. The assertion
    // after the loop catches both a stop that never came and a second one.
    for (int i = 0; i < 200 && count_of(setup.log(), "stream stopped") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(count_of(setup.log(), "stream stopped"), 1);
    // The stop is delivered on a thread of its own; give it its moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(serve.request("2 settle 0 0 100"), "2 ok -1") << "no stream is running";

    setup.clear_log();
    auto reply = shot_bytes(serve.request("3 shot 320 200"), "3");
    ASSERT_TRUE(reply);
    // The whole start sequence is expected, not an update: once stopped, the old stream cannot be
    // reused even for the same size.
    EXPECT_EQ(setup.log(), (Lines{"screen? yes", "displays?", "main display id",
                                  "stream create display=1 320x200 interval=1/20 cursor=yes",
                                  "stream add output screen queue=morvik.capture", "stream start"}));
    // The last frame of the stopped stream is there at once, so the shot may
    // carry it, or the new stream's first one.
    auto picture = decode_jpeg(*reply);
    ASSERT_TRUE(picture);
    int grey = picture->at(160, 100)[1];
    EXPECT_TRUE(std::abs(grey - 50) <= 3 || std::abs(grey - 200) <= 3) << grey;
}

// Each refused start made a stream, an output, a queue with its thread and a
// completion record; all of it goes with the failure.
TEST(CaptureStream, FailedShotsDoNotGrowTheSession) {
    SimSetup setup;
    setup.set("START", "error:Démarrage impossible");
    CaptureServe serve(setup);
    // Each round covers a start that fails late, after the stream was made, and a size refused
    // early. ASSERT returns from the lambda alone, not from the test.
    auto fail_many = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(serve.request("1 shot 320 200"), "1 err Démarrage impossible");
            ASSERT_EQ(serve.request("2 shot 15 15"), "2 err taille de capture invalide");
        }
    };
    // The first 100 rounds let allocations that happen once settle before the baseline is taken.
    fail_many(100);
    long before = resident_kib(serve.pid());
    fail_many(1000);
    long after = resident_kib(serve.pid());
    // 256 KiB over 1000 rounds is about 262 bytes a round, so a stream, thread or record left
    // behind each time would exceed it.
    EXPECT_LT(after - before, 256) << before << " KiB, then " << after << " KiB";
}

}  // namespace
