/*
 * Runs an MCP session on three threads: one cuts standard input into lines for the session, one
 * runs queued tool calls in turn, and the caller stays in the platform's main loop. The queue
 * joins the first two, and closing it is how the end of input reaches the worker, which then ends
 * the process.
 */
#include "front/mcp/mcp_start.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/capture.h"
#include "platform/desktop.h"
#include "front/mcp/message_lines.h"
#include "front/mcp/mcp_options.h"
#include "front/mcp/mcp_output.h"
#include "front/mcp/mcp_session.h"
#include "front/mcp/tool_queue.h"
#include "front/mcp/tools.h"
#include "front/process_exit.h"
#include "front/screen_capture.h"

namespace {

void read_messages() {
    MessageInput input{STDIN_FILENO, {}, false};
    McpSession session;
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
    close_tool_calls();
}

void run_tool_calls(ImageLimits limits) {
    while (std::optional<ToolCall> call = next_tool_call()) {
        json result = run_tool(*call->tool, call->arguments, limits);
        // A cancelled call has its result dropped, but its batch must still be told, or the batch
        // would wait for that member for good.
        if (running_call_cancelled()) {
            answer_none(call->batch);
        } else {
            answer(call->batch, rpc_result(call->id, std::move(result)));
        }
    }
    front::end_process(0);
}

}  // namespace

void mcp_start(int count, char** arguments) {
    std::string error;
    std::optional<ImageLimits> limits = read_image_limits(count, arguments, std::getenv("MORVIK_MCP_MAX_IMAGE"),
                                                          std::getenv("MORVIK_MCP_MAX_PIXELS"), error);
    if (!limits) {
        std::fprintf(stderr, "%s\n", error.c_str());
        front::end_process(1);
    }
    // Output is reserved before capture opens and the threads start, so nothing they print can
    // land among the messages.
    int messages = reserve_output_for_messages();
    front::open_screen_capture();
    front::end_when_host_hangs_up(messages);
    std::thread(run_tool_calls, *limits).detach();
    std::thread(read_messages).detach();
    platform::run_main_loop();
}
