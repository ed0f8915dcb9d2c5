#include "front/mcp/server.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "front/commands.h"
#include "front/mcp/agent_space.h"
#include "front/mcp/stdio.h"
#include "front/mcp/tools.h"
#include "front/process_exit.h"
#include "front/screen_capture.h"
#include "platform/desktop.h"

namespace mcp {

namespace {

// What the server's threads share; it lives as long as the process, whose end
// comes while they run.
struct Server {
    explicit Server(std::FILE* messages) : output(messages) {}

    Output output;
    ToolQueue calls;
};

void read_messages(Server& server) {
    MessageInput input{STDIN_FILENO, {}, false};
    Session session(server.output, server.calls);
    std::string line;
    for (;;) {
        line_status status = next_line(input, line, message_limit);
        if (status == line_status::end) break;
        if (status == line_status::too_long) {
            session.take_overlong_line();
        } else {
            session.take_line(line);
        }
    }
    server.calls.close();
}

void run_tool_calls(Server& server, ImageLimits limits) {
    front::PermissionGate gate(front::session_trust_ms);
    ToolContext context{limits, gate, server.calls};
    while (std::optional<ToolCall> call = server.calls.next()) {
        json result = run_tool(*call->tool, call->arguments, context);
        // Each call's own: a cancelled call's go unwritten.
        VerbatimTexts pictures = std::exchange(context.pictures, {});
        if (server.calls.running_call_cancelled()) {
            server.output.answer_none(call->batch);
        } else {
            server.output.answer(call->batch, rpc_result(call->id, std::move(result)), std::move(pictures));
        }
    }
    front::end_process(0);
}

}  // namespace

void ToolQueue::push(ToolCall call) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        waiting_.push_back(std::move(call));
    }
    changed_.notify_all();
}

void ToolQueue::close() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
    }
    changed_.notify_all();
}

std::optional<ToolCall> ToolQueue::cancel(const json& id) {
    std::optional<ToolCall> forgotten;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (running_id_ && *running_id_ == id) running_cancelled_ = true;
        for (auto call = waiting_.begin(); call != waiting_.end(); ++call) {
            if (call->id != id) continue;
            forgotten = std::move(*call);
            waiting_.erase(call);
            break;
        }
    }
    changed_.notify_all();
    return forgotten;
}

std::optional<ToolCall> ToolQueue::next() {
    std::unique_lock<std::mutex> held(lock_);
    running_id_.reset();
    running_cancelled_ = false;
    changed_.wait(held, [this] { return closed_ || !waiting_.empty(); });
    if (waiting_.empty()) return std::nullopt;
    ToolCall call = std::move(waiting_.front());
    waiting_.pop_front();
    running_id_ = call.id;
    return call;
}

bool ToolQueue::running_call_cancelled() {
    std::lock_guard<std::mutex> hold(lock_);
    return running_cancelled_;
}

bool ToolQueue::wait_unless_cancelled(int ms) {
    std::unique_lock<std::mutex> held(lock_);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    return !changed_.wait_until(held, until, [this] { return running_cancelled_; });
}

void start(int count, char** arguments) {
    std::string error;
    std::optional<ImageLimits> limits = read_image_limits(count, arguments, std::getenv("MORVIK_MCP_MAX_IMAGE"),
                                                          std::getenv("MORVIK_MCP_MAX_PIXELS"), error);
    if (!limits) {
        std::fprintf(stderr, "%s\n", error.c_str());
        front::end_process(1);
    }
    std::FILE* messages = reserve_output_for_messages();
    auto* server = new Server(messages);  // never destroyed: its threads run until the process ends
    front::open_screen_capture();
    front::end_when_host_hangs_up(fileno(messages));
    std::thread(run_tool_calls, std::ref(*server), *limits).detach();
    std::thread(read_messages, std::ref(*server)).detach();
    platform::run_main_loop();
}

}  // namespace mcp
