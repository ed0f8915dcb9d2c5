// Success replies: in serve mode every result is one line after the replies
// before it; the core itself writes nothing, whatever it is asked.
#include <string>

#include <gtest/gtest.h>

#include "front/commands.h"
#include "front/serve.h"

namespace {

// A shot's reply is far larger than the standard output's buffer and goes out
// beside it: it must still come after what was replied before, whole.
TEST(ReplyText, InServeModeIsOneLineAfterTheRepliesBeforeIt) {
    std::string text(3 << 20, 'Q');
    text[0] = '/';
    text.back() = '=';
    front::ShotPicture picture;
    // Held by the test, not by a capture side: nothing to give back.
    picture.to_fill() = {text.data(), text.size(), nullptr};
    testing::internal::CaptureStdout();
    front::write_reply("7", front::SettleTime{12});
    front::write_reply("7", std::move(picture));
    front::write_reply("7", front::Done{});
    std::string written = testing::internal::GetCapturedStdout();
    // Megabytes that differ are no message to read: the start says what came first.
    EXPECT_TRUE(written == "7 ok 12\n7 ok " + text + "\n7 ok \n")
        << written.size() << " bytes, beginning " << written.substr(0, 24);
}

// What a request gives comes back typed, for any front end to report its own
// way: nothing of it goes to standard output.
TEST(Run, GivesItsResultAndWritesNothing) {
    front::PermissionGate gate(0);
    testing::internal::CaptureStdout();
    front::Outcome info = front::run(front::Info{}, gate);
    front::Outcome moved = front::run(front::Move{{10, 20}}, gate);
    front::Outcome cursor = front::run(front::Cursor{}, gate);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(info && moved && cursor);
    EXPECT_TRUE(std::holds_alternative<front::DesktopInfo>(*info));
    EXPECT_TRUE(std::holds_alternative<front::Done>(*moved));
    const platform::Point& at = std::get<platform::Point>(*cursor);
    EXPECT_EQ(at.x, 10);
    EXPECT_EQ(at.y, 20);
}

}  // namespace
