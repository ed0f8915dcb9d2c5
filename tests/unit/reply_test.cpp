// Success replies: every reply function writes one line per request, and
// under a ReplyCollector writes nothing and keeps the payloads instead.
#include <string>

#include <gtest/gtest.h>

#include "front/report.h"

namespace {

// A shot's reply is far larger than the standard output's buffer and goes out
// beside it: it must still come after what was replied before, whole.
TEST(ReplyText, InServeModeIsOneLineAfterTheRepliesBeforeIt) {
    std::string text(3 << 20, 'Q');
    text[0] = '/';
    text.back() = '=';
    char id[] = "7";
    set_serve_id(id);
    serving = true;
    testing::internal::CaptureStdout();
    reply("%d", 12);
    reply_text(text);
    reply();
    std::string written = testing::internal::GetCapturedStdout();
    serving = false;
    // Megabytes that differ are no message to read: the start says what came first.
    EXPECT_TRUE(written == "7 ok 12\n7 ok " + text + "\n7 ok \n")
        << written.size() << " bytes, beginning " << written.substr(0, 24);
}

TEST(ReplyCollector, KeepsEveryPayloadInOrderAndWritesNothing) {
    char id[] = "3";
    set_serve_id(id);
    serving = true;
    std::string kept;
    testing::internal::CaptureStdout();
    {
        ReplyCollector collecting(kept);
        reply("%d %d", 4, 5);
        reply();
        reply_text("abc");
        reply_text("");
    }
    reply_text("after");
    std::string written = testing::internal::GetCapturedStdout();
    serving = false;
    EXPECT_EQ(kept, "4 5abc");
    EXPECT_EQ(written, "3 ok after\n");
}

}  // namespace
