// A serve session under what hosts and servers do to it: a host that stops
// reading its replies, request ids that hold a CR, an X server that goes away
// and comes back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {
namespace {

using namespace std::chrono_literals;

// Writes as much of bytes as the pipe takes until it has taken nothing for a
// while: the reader has stopped. Returns how much went in.
size_t write_until_stalled(int fd, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        pollfd writable{fd, POLLOUT, 0};
        if (poll(&writable, 1, 300) <= 0) break;
        ssize_t wrote = write(fd, bytes.data() + written, bytes.size() - written);
        if (wrote <= 0) break;
        written += static_cast<size_t>(wrote);
    }
    return written;
}

TEST_F(X11DesktopTest, TerminationSignalEndsAServeWhoseHostStoppedReading) {
    Pipe input = make_pipe();
    Pipe output = make_pipe();
    pid_t pid = start_process({morvik_input, "serve"}, environment_with_display(server.display()),
                              {{input.read.get(), STDIN_FILENO}, {output.write.get(), STDOUT_FILENO}});
    input.read.reset();
    output.write.reset();
    fcntl(input.write.get(), F_SETFL, O_NONBLOCK);
    // Long ids make long replies: a few dozen fill the output pipe, which
    // nobody reads, and then the serve thread is stuck writing one.
    const std::string request = std::string(4000, 'i') + " cursor\n";
    std::string requests;
    for (int i = 0; i < 200; ++i) requests += request;
    size_t written = write_until_stalled(input.write.get(), requests);
    ASSERT_LT(written, requests.size());
    int unread = 0;
    ASSERT_EQ(ioctl(output.read.get(), FIONREAD, &unread), 0);
    ASSERT_GE(unread, fcntl(output.read.get(), F_GETPIPE_SZ) - static_cast<int>(request.size()));

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(wait_status_within(pid, 5s), ended_by_signal);
}

TEST_F(X11DesktopTest, RequestIdsWithACarriageReturnGetOneLineReplies) {
    ChildProcess session({morvik_input, "serve"}, environment_with_display(server.display()));
    ASSERT_EQ(run({morvik_input, "move", "30", "40"}, environment_with_display(server.display())).exit_status, 0);
    session.write_line("a\rb cursor");
    EXPECT_EQ(session.read_line(), "a b ok 30 40");
    session.write_line("c\r\rd key return");
    EXPECT_EQ(session.read_line(), "c  d err Touche inconnue : return");
    // shot writes its own reply: the id it echoes is clean too.
    session.write_line("e\rf shot 16 16");
    std::optional<std::string> shot = session.read_line();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->rfind("e f ok ", 0), 0u) << *shot;
    EXPECT_EQ(shot->find('\r'), std::string::npos);
    session.write_line("g cursor");
    EXPECT_EQ(session.read_line(), "g ok 30 40");
    EXPECT_EQ(session.finish(), 0);
}

// The character map is built at the first key that needs it. Asked for while
// the server is gone (the gate still trusts its last answer), it cannot be
// built, and must be once the server is back.
TEST(ServerBack, KeysOfTheLayoutAreFoundAgain) {
    std::optional<XvfbServer> server;
    start_outside_picked_numbers(server);
    int number = server->number();
    ChildProcess session({morvik_input, "serve"}, environment_with_display(server->display()));
    session.write_line("1 move 10 20");
    EXPECT_EQ(session.read_line(), "1 ok ");
    server.reset();
    {
        DisplayReservation hold(number);
        session.write_line("2 key ctrl+c");
        // Within the gate's second of trust, so the key is looked up.
        EXPECT_EQ(session.read_line(), "2 err Touche inconnue : c");
    }
    server.emplace(number);
    session.write_line("3 key ctrl+c");
    EXPECT_EQ(session.read_line(), "3 ok ");
    EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace x11_test
