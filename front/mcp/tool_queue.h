// Tool calls wait here for the one thread that runs them, in the order they
// came; the session's reader puts them in, and takes them back out when the
// client cancels them.
#pragma once

#include <optional>

#include "front/mcp/answers.h"
#include "front/mcp/json_rpc.h"

struct Tool;

struct ToolCall {
    json id;
    const Tool* tool;
    json arguments;
    BatchRef batch;
};

void queue_tool_call(ToolCall call);
// No call will come any more: once the queue is empty, next_tool_call has none.
void close_tool_calls();
// Forgets the call with that request id, waiting or running: it gets no
// answer, and a running one's waits end early.
void cancel_tool_call(const json& id);

// The next call to run, waiting for one; none once the queue is closed and empty.
std::optional<ToolCall> next_tool_call();
// Whether the call being run was cancelled; the running call is the one
// next_tool_call handed out last.
bool running_call_cancelled();
// Sleeps ms milliseconds, less when the running call is cancelled meanwhile;
// false when it was.
bool wait_unless_cancelled(int ms);
