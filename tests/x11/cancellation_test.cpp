// A termination signal is how a host cancels a long command: whatever the
// command pressed is let go of, on the XTEST devices themselves, while what
// keydown and mouse down held on purpose stays down; also when the X server
// has stopped answering. A host that goes away (closes its end of the output)
// cuts the running command short the same way.
#include <algorithm>
#include <csignal>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/case_name.h"
#include "tests/support/host_modes.h"
#include "tests/x11/keyboard_harness.h"
#include "tests/x11/x11_desktop_fixture.h"

namespace x11_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* xtest_keyboard = "Virtual core XTEST keyboard";
constexpr const char* xtest_pointer = "Virtual core XTEST pointer";
constexpr int key_a = 38;
constexpr int left_shift = 50;

// A drag of 20 points: over three seconds with button 1 down all along.
std::vector<std::string> long_drag(const std::string& modifiers = "-") {
    std::vector<std::string> drag{"drag", modifiers};
    for (int i = 0; i < 20; ++i) drag.push_back(std::to_string(100 + 20 * i) + ",100");
    return drag;
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

class Cancellation : public X11DesktopTest {
protected:
    // morvik-input running the command: one-shot, or serve with it as the first request.
    std::vector<std::string> program(const std::vector<std::string>& command, bool serve) const {
        std::vector<std::string> words{morvik_input};
        if (serve) words.push_back("serve");
        if (!serve) words.insert(words.end(), command.begin(), command.end());
        return words;
    }

    std::vector<std::string> environment() const { return environment_with_display(server.display()); }

    // Waits until the XTEST devices hold that key or button down: the moment
    // the command's own release is still to come.
    bool wait_until_down(int key, int button) {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<int> keys = probe.device_state(xtest_keyboard).keys;
            std::vector<int> buttons = probe.device_state(xtest_pointer).buttons;
            if (std::find(keys.begin(), keys.end(), key) != keys.end() ||
                std::find(buttons.begin(), buttons.end(), button) != buttons.end())
                return true;
        }
        return false;
    }
};

struct CutCase {
    std::string name;
    std::vector<std::string> command;
    bool serve;
    int signal;
    int key;     // keycode down between press and release, or 0
    int button;  // X button down between press and release, or 0
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class CutShort : public Cancellation, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutShort, LeavesNothingDownOnTheXtestDevices) {
    const CutCase& c = GetParam();
    ChildProcess child(program(c.command, c.serve), environment());
    if (c.serve) child.write_line("1 " + joined(c.command));
    ASSERT_TRUE(wait_until_down(c.key, c.button));
    child.send_signal(c.signal);
    EXPECT_EQ(child.finish(10s), ended_by_signal);
    EXPECT_EQ(probe.device_state(xtest_keyboard).keys, std::vector<int>{});
    EXPECT_EQ(probe.device_state(xtest_pointer).buttons, std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CutShort,
    ::testing::Values(CutCase{"drag_one_shot_sigterm", long_drag(), false, SIGTERM, 0, 1},
                      // ctrl: the modifier held for the flags goes too, after the key
                      CutCase{"key_serve_sigint", {"key", "ctrl+a", "2147483647"}, true, SIGINT, key_a, 0},
                      CutCase{"click_serve_sighup", {"click", "300", "300", "left", "100000", "-"}, true, SIGHUP, 0,
                              1},
                      CutCase{"right_click_one_shot_sigterm", {"click", "300", "300", "right", "100000", "shift"},
                              false, SIGTERM, 0, 3}),
    case_name<CutCase>);

TEST_F(Cancellation, WhatKeydownAndMouseDownHeldStaysDownThroughASignalAndAfterTheEnd) {
    ASSERT_EQ(tool({"keydown", "shift"}).exit_status, 0);
    ASSERT_EQ(tool({"mouse", "down", "right"}).exit_status, 0);
    EXPECT_EQ(probe.device_state(xtest_keyboard).keys, std::vector<int>{left_shift});
    EXPECT_EQ(probe.device_state(xtest_pointer).buttons, std::vector<int>{3});

    ChildProcess session(program({}, true), environment());
    session.write_line("1 " + joined(long_drag()));
    ASSERT_TRUE(wait_until_down(0, 1));
    session.send_signal(SIGTERM);
    EXPECT_EQ(session.finish(10s), ended_by_signal);
    // The drag's button is up; the earlier processes' presses are not its own.
    EXPECT_EQ(probe.device_state(xtest_keyboard).keys, std::vector<int>{left_shift});
    EXPECT_EQ(probe.device_state(xtest_pointer).buttons, std::vector<int>{3});
}

// Letters of the layout with a character off it after every fifteen, so that
// spare keys are bound all along: seconds of typing.
std::string long_mixed_text() {
    std::string text;
    for (char32_t i = 0; i < 250; ++i) text += "abcdefghijklmno" + code_point_run(0x4e00 + i, 1);
    return text;
}

class HostGone : public Cancellation, public ::testing::WithParamInterface<HangUpCase> {
protected:
    RecorderSession recorder{server.display(), 0, 0, 640, 480};

    // Waits until the recorder has had a key: the typing is under way.
    bool keys_arrive() {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!only(recorder.events_so_far(probe), "key-press").empty()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
};

TEST_P(HostGone, NoKeyArrivesHalfASecondAfterTheHangUpAndNoneStaysDown) {
    const HangUpCase& c = GetParam();
    const std::string before = keymaps(server.display());
    ChildProcess host({morvik_input, c.mode.word}, environment(), ProcessGroup::ours, c.output);
    ASSERT_TRUE(start_typing(host, c.mode, long_mixed_text()));
    ASSERT_TRUE(keys_arrive());

    if (c.input_too) host.close_input();
    host.close_output();
    std::this_thread::sleep_for(500ms);
    // The keys on their way at the hang-up, and the releases of the clean-up.
    recorder.events_so_far(probe);

    EXPECT_EQ(host.finish(10s), 1);
    std::this_thread::sleep_for(200ms);
    std::vector<Recorded> later = recorder.events_so_far(probe);
    EXPECT_TRUE(only(later, "key-press").empty());
    EXPECT_TRUE(only(later, "key-release").empty());
    EXPECT_FALSE(probe.any_key_down());
    EXPECT_EQ(probe.device_state(xtest_keyboard).keys, std::vector<int>{});
    EXPECT_EQ(keymaps(server.display()), before);
}

INSTANTIATE_TEST_SUITE_P(Ends, HostGone,
                         ::testing::Values(
                             HangUpCase{"serve_pipe_output", serve_mode(), OutputKind::pipe, false},
                             HangUpCase{"serve_socket_input_and_output", serve_mode(), OutputKind::socket, true},
                             HangUpCase{"mcp_pipe_input_and_output", mcp_mode(), OutputKind::pipe, true},
                             HangUpCase{"mcp_socket_output", mcp_mode(), OutputKind::socket, false}),
                         case_name<HangUpCase>);
// Stops the test's X server (SIGSTOP) until it goes out of scope or resume:
// a server that a debugger holds, or that hangs, reads nothing meanwhile.
class StoppedServer {
public:
    explicit StoppedServer(const XvfbServer& server) : pid_(server.pid()) { kill(pid_, SIGSTOP); }
    ~StoppedServer() { resume(); }
    void resume() {
        if (pid_ > 0) kill(pid_, SIGCONT);
        pid_ = -1;
    }
    StoppedServer(const StoppedServer&) = delete;
    StoppedServer& operator=(const StoppedServer&) = delete;

private:
    pid_t pid_;
};

struct FrozenCase {
    std::string name;
    std::string request;  // the serve request running when the server stops
    bool binds_spare_keys;
};

void PrintTo(const FrozenCase& c, std::ostream* out) { *out << c.name; }

class FrozenServer : public Cancellation, public ::testing::WithParamInterface<FrozenCase> {
protected:
    // Waits until it holds, for at most ten seconds.
    static bool eventually(const std::function<bool()>& condition) {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    bool nothing_down() {
        return probe.device_state(xtest_keyboard).keys.empty() && probe.device_state(xtest_pointer).buttons.empty();
    }
};

// The server stops mid-command and the tool is told to end: it ends in time,
// although the server answers nothing, and once the server goes on, what the
// command held is up and the keymap is as it was.
TEST_P(FrozenServer, TheToolEndsInTimeAndWhatItOwesReachesTheServerWhenItGoesOn) {
    const FrozenCase& c = GetParam();
    const std::string before = keymaps(server.display());
    ChildProcess child(program({}, true), environment());
    child.write_line(c.request);
    if (c.binds_spare_keys)
        ASSERT_TRUE(eventually([&] { return keymaps(server.display()) != before; }));
    else
        ASSERT_TRUE(wait_until_down(left_shift, 0) && wait_until_down(0, 1));
    StoppedServer stopped(server);
    // Whatever the tool sends from now on waits in its socket.
    std::this_thread::sleep_for(200ms);
    child.send_signal(SIGTERM);
    auto signalled = std::chrono::steady_clock::now();
    EXPECT_EQ(child.finish(10s), ended_by_signal);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 4s);
    stopped.resume();
    EXPECT_TRUE(eventually([&] { return nothing_down(); })) << "a key or button is still down";
    EXPECT_TRUE(eventually([&] { return keymaps(server.display()) == before; })) << "spare keys are still bound";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FrozenServer,
    ::testing::Values(FrozenCase{"mid_drag_with_shift", "1 " + joined(long_drag("shift")), false},
                      // Thousands of different characters off the keymap: spare keys bound all along.
                      FrozenCase{"mid_type", "1 type " + base64_of(code_point_run(0x4e00, 3000)), true}),
    case_name<FrozenCase>);

}  // namespace
}  // namespace x11_test
