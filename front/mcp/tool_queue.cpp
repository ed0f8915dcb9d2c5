/*
 * Hands tool calls from the thread that reads requests to the one that runs them. One lock guards
 * the queue, the closed flag and the state of the running call; one condition variable announces
 * new calls, closing and cancelling. A call leaves the queue through next_tool_call, which makes
 * it the running one, or through cancel_tool_call.
 */
#include "front/mcp/tool_queue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace {

std::mutex queue_lock;
std::condition_variable queue_changed;
// Under queue_lock:
std::deque<ToolCall> waiting;
bool closed = false;
std::optional<json> running_id;
bool running_cancelled = false;

}  // namespace

void queue_tool_call(ToolCall call) {
    {
        std::lock_guard<std::mutex> hold(queue_lock);
        waiting.push_back(std::move(call));
    }
    queue_changed.notify_all();
}

void close_tool_calls() {
    {
        std::lock_guard<std::mutex> hold(queue_lock);
        closed = true;
    }
    queue_changed.notify_all();
}

void cancel_tool_call(const json& id) {
    BatchRef forgotten_batch;
    bool forgotten = false;
    {
        std::lock_guard<std::mutex> hold(queue_lock);
        // The running call is only marked: the mark ends wait_unless_cancelled early and stays
        // until next_tool_call clears it.
        if (running_id && *running_id == id) running_cancelled = true;
        for (auto call = waiting.begin(); call != waiting.end(); ++call) {
            if (call->id != id) continue;
            forgotten_batch = call->batch;
            forgotten = true;
            waiting.erase(call);
            break;
        }
    }
    queue_changed.notify_all();
    if (forgotten) answer_none(forgotten_batch);
}

std::optional<ToolCall> next_tool_call() {
    std::unique_lock<std::mutex> held(queue_lock);
    running_id.reset();
    running_cancelled = false;
    queue_changed.wait(held, [] { return closed || !waiting.empty(); });
    // Calls still waiting at closing are handed out first; an empty queue here means the end.
    if (waiting.empty()) return std::nullopt;
    ToolCall call = std::move(waiting.front());
    waiting.pop_front();
    running_id = call.id;
    return call;
}

bool running_call_cancelled() {
    std::lock_guard<std::mutex> hold(queue_lock);
    return running_cancelled;
}

bool wait_unless_cancelled(int ms) {
    std::unique_lock<std::mutex> held(queue_lock);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // wait_until returns the predicate's value, so a call cancelled beforehand gives false at
    // once, without sleeping.
    return !queue_changed.wait_until(held, until, [] { return running_cancelled; });
}
