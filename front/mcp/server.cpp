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
#include "front/mcp/progress.h"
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
    Server(std::FILE* messages, ImageLimits image_limits)
        : limits(image_limits), output(messages), session(output, calls) {}

    ImageLimits limits;
    Output output;
    ToolQueue calls;
    // The calls run one at a time, whichever thread runs them.
    front::PermissionGate gate{front::session_trust_ms};
    // Held by the thread that reads, with what it reads with.
    std::mutex reading;
    MessageInput input{STDIN_FILENO, {}, false};
    Session session;
    bool input_ended = false;
};

void run_call(Server& server, ToolCall& call) {
    ProgressReport progress(server.output, call.progress_token);
    ToolContext context{server.limits, server.gate, server.calls, progress};
    json result = run_tool(*call.tool, call.arguments, context);
    // Each call's own: a cancelled call's go unwritten.
    VerbatimTexts pictures = std::move(context.pictures);
    if (server.calls.running_call_cancelled()) {
        server.output.answer_none(call.batch);
    } else {
        server.output.answer(call.batch, rpc_result(call.id, std::move(result)), std::move(pictures));
    }
}

// Reads messages until one of them is a call for this thread to run (none
// was running), or the input has ended.
std::optional<ToolCall> read_until_a_call(Server& server) {
    std::lock_guard<std::mutex> hold(server.reading);
    std::string line;
    while (!server.input_ended) {
        line_status status = next_line(server.input, line, message_limit);
        if (status == line_status::end) {
            server.input_ended = true;
            server.calls.close();
            break;
        }
        if (status == line_status::too_long) {
            server.session.take_overlong_line();
        } else {
            server.session.take_line(line);
        }
        if (std::optional<ToolCall> call = server.calls.next()) return call;
    }
    return server.calls.next();
}

// What each of the two threads does: reads while the other runs calls, and
// runs the calls that it met, and those that came meanwhile, while the other
// reads. Once the input has ended and the calls queued by then are done, the
// process ends with status 0.
void take_turns(Server& server) {
    for (;;) {
        std::optional<ToolCall> call = read_until_a_call(server);
        while (call) {
            run_call(server, *call);
            call = server.calls.done_then_next();
        }
        if (server.calls.ended()) front::end_process(0);
        std::lock_guard<std::mutex> hold(server.reading);
        // The other thread runs what is left and ends the process.
        if (server.input_ended) return;
    }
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
    std::lock_guard<std::mutex> hold(lock_);
    if (running_ || waiting_.empty()) return std::nullopt;
    ToolCall call = std::move(waiting_.front());
    waiting_.pop_front();
    running_ = true;
    running_id_ = call.id;
    running_cancelled_ = false;
    return call;
}

std::optional<ToolCall> ToolQueue::done_then_next() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        running_ = false;
        running_id_.reset();
        running_cancelled_ = false;
    }
    return next();
}

bool ToolQueue::ended() {
    std::lock_guard<std::mutex> hold(lock_);
    return closed_ && waiting_.empty() && !running_;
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
    auto* server = new Server(messages, *limits);  // never destroyed: its threads run until the process ends
    front::open_screen_capture();
    front::end_when_host_hangs_up(fileno(messages));
    for (int thread = 0; thread < 2; ++thread) std::thread(take_turns, std::ref(*server)).detach();
    platform::run_main_loop();
}

}  // namespace mcp
