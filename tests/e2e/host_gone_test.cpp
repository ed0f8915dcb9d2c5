// A host that goes away while a long type runs, in serve and MCP mode: once it
// has closed its end of standard output, nothing more reaches the desktop,
// what the command pressed is let go of, and the process ends with status 1.
// A host that only ends its input still has the request done and answered.
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "tests/e2e/sim_run.h"
#include "tests/support/host_modes.h"

namespace {

using namespace std::chrono_literals;

// 8,000 letters are 500 pieces of 16, with 8 ms after each: 4 s of typing.
const std::string long_text(8000, 'a');

// The session, its typing request sent and under way on the desktop.
class TypingHost {
public:
    TypingHost(const SimSetup& setup, const HostMode& mode, OutputKind output, const std::string& text)
        : host_({MORVIK_SIM_PROGRAM, mode.word}, setup.environment(), ProcessGroup::ours, output) {
        typing_ = start_typing(host_, mode, text) && typing_began(setup);
    }

    bool typing() const { return typing_; }
    ChildProcess& process() { return host_; }

private:
    static bool typing_began(const SimSetup& setup) {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const std::string& line : setup.log())
                if (line.rfind("key code=", 0) == 0) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    ChildProcess host_;
    bool typing_ = false;
};

// How many characters the key events of the log typed.
size_t typed_characters(const std::vector<std::string>& log) {
    size_t typed = 0;
    for (const std::string& line : log) {
        size_t text = line.find(" down text=\"");
        if (line.rfind("key code=", 0) == 0 && text != std::string::npos)
            typed += line.size() - (text + 12) - 1;  // between the quotes
    }
    return typed;
}

class HostHangsUp : public testing::TestWithParam<HangUpCase> {};

TEST_P(HostHangsUp, TheTypingStopsWithinHalfASecondAndTheProcessEndsWithStatusOne) {
    const HangUpCase& c = GetParam();
    SimSetup setup;
    TypingHost host(setup, c.mode, c.output, long_text);
    ASSERT_TRUE(host.typing());

    if (c.input_too) host.process().close_input();
    host.process().close_output();
    auto gone = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(gone + 500ms);
    std::vector<std::string> half_a_second_later = setup.log();

    EXPECT_EQ(host.process().finish(10s), 1);
    std::vector<std::string> log = setup.log();
    EXPECT_EQ(log, half_a_second_later);
    // What it pressed was let go of, and then nothing more came.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "abandon");
    EXPECT_LT(typed_characters(log), long_text.size());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HostHangsUp,
    testing::Values(HangUpCase{"serve_pipe_output", serve_mode(), OutputKind::pipe, false},
                    HangUpCase{"serve_pipe_input_and_output", serve_mode(), OutputKind::pipe, true},
                    HangUpCase{"serve_socket_output", serve_mode(), OutputKind::socket, false},
                    HangUpCase{"serve_socket_input_and_output", serve_mode(), OutputKind::socket, true},
                    HangUpCase{"mcp_pipe_output", mcp_mode(), OutputKind::pipe, false},
                    HangUpCase{"mcp_pipe_input_and_output", mcp_mode(), OutputKind::pipe, true},
                    HangUpCase{"mcp_socket_output", mcp_mode(), OutputKind::socket, false},
                    HangUpCase{"mcp_socket_input_and_output", mcp_mode(), OutputKind::socket, true}),
    case_name<HangUpCase>);

struct EndCase {
    std::string name;
    HostMode mode;
    OutputKind output;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class InputEnds : public testing::TestWithParam<EndCase> {};

TEST_P(InputEnds, TheRunningRequestFinishesAndIsAnswered) {
    const EndCase& c = GetParam();
    SimSetup setup;
    const std::string text(1000, 'b');
    TypingHost host(setup, c.mode, c.output, text);
    ASSERT_TRUE(host.typing());

    host.process().close_input();
    EXPECT_EQ(host.process().read_line(), c.mode.typed_reply);
    EXPECT_EQ(host.process().finish(10s), 0);
    std::vector<std::string> log = setup.log();
    EXPECT_EQ(typed_characters(log), text.size());
    for (const std::string& line : log) EXPECT_NE(line, "abandon");
}

INSTANTIATE_TEST_SUITE_P(Ends, InputEnds,
                         testing::Values(EndCase{"serve_pipe", serve_mode(), OutputKind::pipe},
                                         EndCase{"serve_socket", serve_mode(), OutputKind::socket},
                                         EndCase{"mcp_pipe", mcp_mode(), OutputKind::pipe},
                                         EndCase{"mcp_socket", mcp_mode(), OutputKind::socket}),
                         case_name<EndCase>);

// A socket shut down for reading tells the process nothing: the host is seen
// gone at the first reply that cannot be written, which ends it with status 1.
struct ShutCase {
    std::string name;
    std::string word;
    std::vector<std::string> lines;
};

void PrintTo(const ShutCase& c, std::ostream* out) { *out << c.name; }

class HostShutsReading : public testing::TestWithParam<ShutCase> {};

TEST_P(HostShutsReading, TheReplyThatCannotBeWrittenEndsTheProcessWithStatusOne) {
    const ShutCase& c = GetParam();
    SimSetup setup;
    ChildProcess host({MORVIK_SIM_PROGRAM, c.word}, setup.environment(), ProcessGroup::ours, OutputKind::socket);
    host.shut_output_for_reading();
    for (const std::string& line : c.lines) host.write(line + "\n");
    EXPECT_EQ(host.finish(10s), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HostShutsReading,
    testing::Values(ShutCase{"serve", "serve", {"1 move 5 6"}},
                    ShutCase{"mcp", "mcp", {R"({"jsonrpc":"2.0","id":1,"method":"ping"})"}}),
    case_name<ShutCase>);

}  // namespace
