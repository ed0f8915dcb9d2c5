// `morvik-input mcp`: a Model Context Protocol server on standard input and
// output, one JSON-RPC message per line, on the same core as serve mode. Its
// reader takes the messages; tool calls wait in a queue for the one thread
// that runs them, in the order they came.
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
// cancels them; the tool thread takes them in order.
class ToolQueue {
public:
    void push(ToolCall call);
    // No call will come any more: once the queue is empty, next has none.
    void close();
    // The call with that request id, waiting or running, is cancelled: a
    // running one's waits end early; a waiting one is taken out and given back,
    // for the caller to answer none.
    std::optional<ToolCall> cancel(const json& id);

    // The next call to run, waiting for one; none once the queue is closed and empty.
    std::optional<ToolCall> next();
    // Whether the call being run (the one next handed out last) was cancelled.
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
    std::optional<json> running_id_;
    bool running_cancelled_ = false;
};

// Reads its options (the words after "mcp"), then: a thread that reads the
// messages, one that runs the tool calls in order, the watch on the host's
// end of the output, and the calling (main) thread parked in the platform's
// main loop. The end of input ends the process with status 0 once the calls
// queued by then are done. Never returns; bad options end it with their
// message on standard error and status 1.
[[noreturn]] void start(int count, char** arguments);

}  // namespace mcp
