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

// Far above the numbers that servers of parallel tests pick (from 0 up); no
// server listens there.
constexpr int dead_display = 7391;
const std::string dead = ":" + std::to_string(dead_display);
const std::string no_compositor = "/nonexistent/wayland-9";

struct NoDisplayCase {
    std::string name;
    std::string display;          // empty: DISPLAY unset
    std::string wayland_display;  // empty: WAYLAND_DISPLAY unset
    std::string forced;           // empty: MORVIK_INPUT_BACKEND unset
    std::string hint;             // the line on standard error that says what is missing
};

void PrintTo(const NoDisplayCase& c, std::ostream* out) { *out << c.name; }

class WithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {
protected:
    Outcome tool(const std::vector<std::string>& arguments, const std::string& stdin_text = "") const {
        const NoDisplayCase& c = GetParam();
        std::vector<std::string> env;
        for (const std::string& entry : environment_with_display(c.display))
            if (entry.rfind("WAYLAND_DISPLAY=", 0) != 0 && entry.rfind("MORVIK_INPUT_BACKEND=", 0) != 0)
                env.push_back(entry);
        if (!c.wayland_display.empty()) env.push_back("WAYLAND_DISPLAY=" + c.wayland_display);
        if (!c.forced.empty()) env.push_back("MORVIK_INPUT_BACKEND=" + c.forced);
        std::vector<std::string> command{morvik_input};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run(command, env, stdin_text);
    }
    std::string hint() const { return "morvik-input : " + GetParam().hint + "\n"; }
};

TEST_P(WithoutDisplay, InfoStillAnswersWithNothingGrantedAndSaysWhatIsMissing) {
    Outcome info = tool({"info"});
    EXPECT_EQ(info.exit_status, 0);
    EXPECT_EQ(info.out, std::string(no_display_info) + "\n");
    EXPECT_EQ(info.err, hint());
}

TEST_P(WithoutDisplay, InputCommandsGetThePermissionFailure) {
    Outcome moved = tool({"move", "10", "10"});
    EXPECT_EQ(moved.exit_status, 3);
    EXPECT_EQ(moved.out, "");
    EXPECT_EQ(moved.err, hint() + "permission:accessibilite\n");
}

// Windows and selections fail as a shot does there, after the same hint.
TEST_P(WithoutDisplay, WindowsAndSelectionsAreRefusedWithTheReason) {
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"windows"}, {"activate", "0x1"}, {"clipboard"}, {"setclipboard"}}) {
        Outcome refused = tool(words, "text");
        EXPECT_EQ(refused.exit_status, 1) << words[0];
        EXPECT_EQ(refused.out, "") << words[0];
        EXPECT_EQ(refused.err, hint() + "X : affichage inaccessible\n") << words[0];
    }
}

// Serve answers as it always has, and says what is missing once, not per request.
TEST_P(WithoutDisplay, ServeRepliesAreUnchangedAndTheHintComesOnce) {
    Outcome serve = tool({"serve"}, "1 info\n2 move 1 1\n3 cursor\n4 shot 32 20\n5 info\n");
    EXPECT_EQ(serve.exit_status, 0);
    EXPECT_EQ(serve.out, std::string("1 ok ") + no_display_info + "\n2 perm permission:accessibilite\n3 ok 0 0\n" +
                             "4 err X : affichage inaccessible\n5 ok " + no_display_info + "\n");
    EXPECT_EQ(serve.err, hint());
}

// What needs no desktop says nothing of it: help, never gated, answers with
// status 0 where nothing can be driven, and neither it, the version nor the
// usage line reaches for the desktop at its end.
TEST_P(WithoutDisplay, HelpVersionAndUsageNeedNoDesktop) {
    for (const char* word : {"--help", "help"}) {
        Outcome help = tool({word});
        EXPECT_EQ(help.exit_status, 0) << word;
        EXPECT_EQ(help.out.rfind("Usage : morvik-input ", 0), 0u) << word << ": " << help.out;
        EXPECT_EQ(help.err, "") << word;
    }
    Outcome version = tool({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out.rfind("morvik-input ", 0), 0u) << version.out;
    EXPECT_EQ(version.err, "");
    Outcome usage = tool({});
    EXPECT_EQ(usage.exit_status, 1);
    EXPECT_EQ(usage.err,
              "Usage : morvik-input info|permissions|cursor|move|click|mouse|drag|scroll|type|key|keydown|keyup|elements|"
              "windows|activate|clipboard|setclipboard|serve\n");
}

INSTANTIATE_TEST_SUITE_P(
    Displays, WithoutDisplay,
    ::testing::Values(
        NoDisplayCase{"unset", "", "", "", "aucun bureau joignable : DISPLAY et WAYLAND_DISPLAY absents"},
        NoDisplayCase{"dead", dead, "", "", "aucun bureau joignable : DISPLAY=" + dead + " injoignable, WAYLAND_DISPLAY absent"},
        NoDisplayCase{"unset_and_no_compositor", "", no_compositor, "",
                      "aucun bureau joignable : DISPLAY absent, WAYLAND_DISPLAY=" + no_compositor +
                          " inutilisable (impossible de joindre le compositeur Wayland « " + no_compositor + " »)"},
        NoDisplayCase{"dead_and_no_compositor", dead, no_compositor, "",
                      "aucun bureau joignable : DISPLAY=" + dead + " injoignable, WAYLAND_DISPLAY=" + no_compositor +
                          " inutilisable (impossible de joindre le compositeur Wayland « " + no_compositor + " »)"},
        NoDisplayCase{"dead_x11_forced", dead, no_compositor, "x11",
                      "bureau X11 demandé (MORVIK_INPUT_BACKEND=x11) : DISPLAY=" + dead + " injoignable"}),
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
