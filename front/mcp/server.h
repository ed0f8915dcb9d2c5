// `morvik-input mcp`: a Model Context Protocol server on standard input and
// output, one JSON-RPC message per line, on the same core as serve mode. Two
// threads take turns: one reads the messages while the other runs the tool
// calls, one at a time in the order they came. The reader that meets a call
// while none runs runs it itself and leaves the reading to the other: no
// thread has to be woken before a call starts, which cost a tenth of a shot
// of an unchanged screen.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "front/mcp/protocol.h"

namespace mcp {

struct Tool;

struct ToolCall {
    json id;
    const Tool* tool;
    json arguments;
    BatchRef batch;
    json progress_token;  // null: the client asked for no progress
};

// The session's reader puts calls in and takes them back out when the client
// cancels them; they are run one at a time, in order.
class ToolQueue {
public:
    void push(ToolCall call);
    // No call will come any more: once the queue is empty, next has none.
    void close();
    // The call with that request id, waiting or running, is cancelled: a
    // running one's waits end early; a waiting one is taken out and given back,
    // for the caller to answer none.
    std::optional<ToolCall> cancel(const json& id);

    // The next call to run, when one waits and none is running: the one
    // running from now on, for its taker to run.
    std::optional<ToolCall> next();
    // The running call is done: the next to run, as next gives it.
    std::optional<ToolCall> done_then_next();
    // Closed, with no call waiting or running: the session's work is over.
    bool ended();
    // Whether the call being run (the one handed out last) was cancelled.
    bool running_call_cancelled();
    // Sleeps ms milliseconds, less when the running call is cancelled
    // meanwhile; false when it was.
    bool wait_unless_cancelled(int ms);

private:
    std::mutex lock_;
    std::condition_variable changed_;
    // Under lock_:
    std::deque<ToolCall> waiting_;
    bool closed_ = false;
    bool running_ = false;
    std::optional<json> running_id_;
    bool running_cancelled_ = false;
};

// Reads its options (the words after "mcp"), then: the two threads that take
// turns at reading the messages and running the tool calls, the watch on the
// host's end of the output, and the calling (main) thread parked in the
// platform's main loop. The end of input ends the process with status 0 once the calls
// queued by then are done. Never returns; bad options end it with their
// message on standard error and status 1.
[[noreturn]] void start(int count, char** arguments);

}  // namespace mcp
