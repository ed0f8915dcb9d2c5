// What the tool reports about the X desktop, without a display, and across a
// server that goes away and comes back.
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {
namespace {

constexpr const char* full_info =
    R"({"width":1280,"height":1024,"accessibility":true,"screen":true,"serve":true})";
constexpr const char* no_display_info =
    R"({"width":0,"height":0,"accessibility":false,"screen":false,"serve":true})";

TEST_F(X11DesktopTest, InfoReportsTheServerSizeAndBothPermissions) {
    Outcome info = tool({"info"});
    EXPECT_EQ(info.exit_status, 0);
    EXPECT_EQ(info.out, std::string(full_info) + "\n");
    EXPECT_EQ(info.err, "");
}

TEST(ServerWithoutXtest, OpensButGrantsNoInput) {
    XvfbServer server(-1, {"-extension", "XTEST"});
    std::vector<std::string> env = environment_with_display(server.display());
    Outcome info = run({morvik_input, "info"}, env);
    EXPECT_EQ(info.exit_status, 0);
    EXPECT_EQ(info.out, R"({"width":1280,"height":1024,"accessibility":false,"screen":true,"serve":true})"
                        "\n");
    Outcome moved = run({morvik_input, "move", "10", "10"}, env);
    EXPECT_EQ(moved.exit_status, 3);
    EXPECT_EQ(moved.err, "permission:accessibilite\n");
}

struct NoDisplayCase {
    std::string name;
    std::string display;  // empty: DISPLAY unset
};

void PrintTo(const NoDisplayCase& c, std::ostream* out) { *out << "DISPLAY " << c.name; }

class WithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {
protected:
    Outcome tool(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command{morvik_input};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run(command, environment_with_display(GetParam().display));
    }
};

TEST_P(WithoutDisplay, InfoStillAnswersWithNothingGranted) {
    Outcome info = tool({"info"});
    EXPECT_EQ(info.exit_status, 0);
    EXPECT_EQ(info.out, std::string(no_display_info) + "\n");
}

TEST_P(WithoutDisplay, InputCommandsGetThePermissionFailure) {
    Outcome moved = tool({"move", "10", "10"});
    EXPECT_EQ(moved.exit_status, 3);
    EXPECT_EQ(moved.out, "");
    EXPECT_EQ(moved.err, "permission:accessibilite\n");
}

// Help is never gated: it answers, status 0, where nothing can be driven.
TEST_P(WithoutDisplay, HelpStillAnswers) {
    for (const char* word : {"--help", "help"}) {
        Outcome help = tool({word});
        EXPECT_EQ(help.exit_status, 0) << word;
        EXPECT_EQ(help.out.rfind("Usage : morvik-input ", 0), 0u) << word << ": " << help.out;
        EXPECT_EQ(help.err, "") << word;
    }
}

// Far above the numbers that servers of parallel tests pick (from 0 up); no
// server listens there.
constexpr int dead_display = 7391;

INSTANTIATE_TEST_SUITE_P(Displays, WithoutDisplay,
                         ::testing::Values(NoDisplayCase{"unset", ""},
                                           NoDisplayCase{"dead", ":" + std::to_string(dead_display)}),
                         [](const auto& test) { return test.param.name; });

TEST(DeadDisplay, HasNoServer) {
    struct stat ignored;
    EXPECT_NE(stat(("/tmp/.X11-unix/X" + std::to_string(dead_display)).c_str(), &ignored), 0);
}

// A serve session on a display whose server is killed and later started again.
class ServerRestart : public ::testing::Test {
protected:
    ServerRestart() {
        start_outside_picked_numbers(server);
        number = server->number();
        session.emplace(std::vector<std::string>{morvik_input, "serve"}, environment_with_display(server->display()));
    }

    std::optional<XvfbServer> server;
    int number = -1;
    std::optional<ChildProcess> session;

    std::optional<std::string> ask(const std::string& line) {
        session->write_line(line);
        return session->read_line();
    }
};

TEST_F(ServerRestart, ServeSurvivesTheLossAndUsesTheNewServer) {
    EXPECT_EQ(ask("1 move 10 20"), "1 ok ");
    server.reset();
    {
        // While no server runs, other tests' servers must not take the number.
        DisplayReservation hold(number);
        EXPECT_EQ(ask("2 info"), std::string("2 ok ") + no_display_info);
        // Past the gate's one second of trust, the gate asks again and finds no XTEST.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        EXPECT_EQ(ask("3 move 30 40"), "3 perm permission:accessibilite");
        EXPECT_EQ(ask("4 cursor"), "4 ok 0 0");
    }
    server.emplace(number);
    EXPECT_EQ(ask("5 info"), std::string("5 ok ") + full_info);
    EXPECT_EQ(ask("6 move 30 40"), "6 ok ");
    EXPECT_EQ(ask("7 cursor"), "7 ok 30 40");
    EXPECT_EQ(session->finish(), 0);
}

TEST_F(ServerRestart, ServerKilledDuringADragFailsTheDragNotTheProcess) {
    // 20 points: the drag takes over three seconds.
    std::string drag = "1 drag -";
    for (int i = 0; i < 20; ++i) drag += " " + std::to_string(100 + 20 * i) + ",100";
    session->write_line(drag);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    server.reset();
    // The rest of the drag and the info try the number again: no other test's server may be there.
    DisplayReservation hold(number);
    // The rest of the drag never reached a server: no "ok" for it.
    EXPECT_EQ(session->read_line(), "1 err X : connexion perdue");
    EXPECT_EQ(ask("2 info"), std::string("2 ok ") + no_display_info);
    EXPECT_EQ(session->finish(), 0);
}

}  // namespace
}  // namespace x11_test
