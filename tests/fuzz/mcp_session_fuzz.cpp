// Whole lines of JSON-RPC into a fresh MCP session on the simulated desktop,
// as a host that writes them all ahead: the session's reader takes each line,
// then the tool calls queued meanwhile run in order, as the server's one tool
// thread runs them. Every line written out is one JSON-RPC 2.0 answer, or a
// batch of them, to a line that was read: its id is a string, an integer or
// null, and never one that no message carried; a protocol error names its
// code; a tool's result has its content; and a tool that failed has posted
// no event. Or it is a progress notification, with a token that a call
// carried and a progress that grows up to its total. An exception that escaped would end the process, which libFuzzer
// reports as well.
//
// Kept quick: the simulated desktop records its pauses without sleeping them,
// it has no screen capture (screenshots, zoom, settle and look fail at once,
// so no stream runs: its threads would outlive the fuzzer's exit, which runs
// the static destructors that the program itself never runs), and a line that
// would wait for real (wait and hold_key for their duration) for more than a
// few milliseconds is left out.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front/commands.h"
#include "front/mcp/agent_space.h"
#include "front/mcp/progress.h"
#include "front/mcp/protocol.h"
#include "front/mcp/schema_check.h"
#include "front/mcp/server.h"
#include "front/mcp/stdio.h"
#include "front/mcp/tools.h"
#include "platform/sim/sim_desktop.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace mcp;

constexpr double longest_wait_ms = 5;

// Where the session's answers go: standard output, made a file in memory that
// is read back and emptied after each input.
int output = -1;
const ImageLimits limits;  // the server's defaults
// As the server's: its output, its queue of calls and the gate of its tool thread.
Output* answers = nullptr;
ToolQueue* calls = nullptr;
front::PermissionGate* gate = nullptr;

// A number among the arguments, or the fallback when there is none.
double number_or(const json& arguments, const char* name, double fallback) {
    if (!arguments.contains(name) || !arguments[name].is_number()) return fallback;
    return arguments[name].get<double>();
}

// Beyond the schema's 60 s, a call is refused unrun.
bool asks_a_long_wait(const json& message) {
    if (!message.is_object() || !message.contains("params") || !message["params"].is_object()) return false;
    const json& params = message["params"];
    if (!params.contains("arguments") || !params["arguments"].is_object()) return false;
    double wait_ms = number_or(params["arguments"], "duration", 0) * 1000;
    return wait_ms > longest_wait_ms && wait_ms <= 60000;
}

// The messages of a line, each one of a batch or the line's one message.
std::vector<json> messages_of(const json& line) {
    if (line.is_array()) return std::vector<json>(line.begin(), line.end());
    return {line};
}

bool valid_id(const json& id) { return id.is_string() || is_whole_number(id); }

// Every id that a message of the lines carries, as the server may echo it.
void note_ids(const json& line, std::vector<json>& ids) {
    for (const json& message : messages_of(line))
        if (message.is_object() && message.contains("id") && valid_id(message["id"])) ids.push_back(message["id"]);
}

void check_answer(const json& answer, const std::vector<json>& ids) {
    FUZZ_CHECK(answer.is_object());
    FUZZ_CHECK(answer.value("jsonrpc", json()) == "2.0");
    FUZZ_CHECK(answer.contains("id"));
    const json& id = answer["id"];
    FUZZ_CHECK(id.is_null() || valid_id(id));
    if (!id.is_null()) {
        bool carried = false;
        for (const json& known : ids) carried = carried || known == id;
        FUZZ_CHECK(carried);
    }
    FUZZ_CHECK(answer.contains("result") != answer.contains("error"));
    if (answer.contains("error")) {
        const json& error = answer["error"];
        FUZZ_CHECK(error.is_object() && error["message"].is_string() && error["code"].is_number_integer());
        int code = error["code"].get<int>();
        FUZZ_CHECK(code == parse_error || code == invalid_request || code == method_not_found ||
                   code == invalid_params);
        // Only a message that is no request at all lacks an id to answer to.
        if (code == method_not_found || code == invalid_params) FUZZ_CHECK(!id.is_null());
        return;
    }
    FUZZ_CHECK(answer["result"].is_object());
    const json& result = answer["result"];
    if (result.contains("isError")) {
        FUZZ_CHECK(result["isError"].is_boolean());
        FUZZ_CHECK(result["content"].is_array() && !result["content"].empty());
    }
}

// Every progressToken that a message of the lines carries.
void note_tokens(const json& line, std::vector<json>& tokens) {
    for (const json& message : messages_of(line)) {
        if (!message.is_object() || !message.contains("params") || !message["params"].is_object()) continue;
        const json& meta = message["params"].value("_meta", json());
        if (meta.is_object() && meta.contains("progressToken")) tokens.push_back(meta["progressToken"]);
    }
}

bool is_progress(const json& line) { return line.is_object() && line.value("method", json()) == "notifications/progress"; }

void check_progress(const json& notification, const std::vector<json>& tokens) {
    FUZZ_CHECK(notification.value("jsonrpc", json()) == "2.0" && !notification.contains("id"));
    const json& params = notification["params"];
    bool carried = false;
    for (const json& token : tokens) carried = carried || token == params["progressToken"];
    FUZZ_CHECK(carried);
    FUZZ_CHECK(params["progress"].is_number() && params["total"].is_number());
    FUZZ_CHECK(params["progress"].get<double>() > 0 && params["progress"].get<double>() <= params["total"].get<double>());
}

// What the session wrote since the last call, as lines; the file is emptied.
std::vector<std::string> written_lines() {
    std::fflush(stdout);
    std::string text;
    char chunk[65536];
    for (off_t at = 0;;) {
        ssize_t got = pread(output, chunk, sizeof chunk, at);
        if (got <= 0) break;
        text.append(chunk, static_cast<size_t>(got));
        at += got;
    }
    FUZZ_CHECK(ftruncate(output, 0) == 0);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    FUZZ_CHECK(start == text.size());  // every answer ends its line
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("MORVIK_SIM_SLEEP", "0", 1);
    setenv("MORVIK_SIM_CAPTURE", "0", 1);
    unsetenv("MORVIK_SIM_LOG");
    output = memfd_create("mcp-answers", MFD_CLOEXEC);
    if (output < 0 || dup2(output, STDOUT_FILENO) < 0) std::abort();
    // Written at the end whatever was emptied meanwhile.
    if (fcntl(STDOUT_FILENO, F_SETFL, O_APPEND) != 0) std::abort();
    answers = new Output(stdout);
    calls = new ToolQueue;
    gate = new front::PermissionGate(front::session_trust_ms);
    // Closed, the queue hands out what waits in it and never waits itself.
    calls->close();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    Session session(*answers, *calls);
    std::vector<json> ids;
    std::vector<json> tokens;
    size_t lines_taken = 0;
    while (!input.empty()) {
        size_t end = input.find('\n');
        std::string line(input.substr(0, end));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        json parsed = json::parse(line, nullptr, false);
        bool long_wait = false;
        for (const json& message : messages_of(parsed)) long_wait = long_wait || asks_a_long_wait(message);
        if (long_wait) continue;
        note_ids(parsed, ids);
        note_tokens(parsed, tokens);
        session.take_line(line);
        ++lines_taken;
    }
    for (std::optional<ToolCall> call = calls->next(); call; call = calls->done_then_next()) {
        long posted = sim::desktop().posted;
        ProgressReport progress(*answers, call->progress_token);
        ToolContext context{limits, *gate, *calls, progress};
        json result = run_tool(*call->tool, call->arguments, context);
        if (result.value("isError", false)) FUZZ_CHECK(sim::desktop().posted == posted);
        answers->answer(call->batch, rpc_result(call->id, std::move(result)), std::exchange(context.pictures, {}));
    }

    std::vector<std::string> lines = written_lines();
    size_t answered = 0;
    for (const std::string& line : lines) {
        json written = json::parse(line, nullptr, false);
        FUZZ_CHECK(!written.is_discarded());
        if (is_progress(written)) {
            check_progress(written, tokens);
            continue;
        }
        ++answered;
        if (written.is_array()) FUZZ_CHECK(!written.empty());
        for (const json& answer : messages_of(written)) check_answer(answer, ids);
    }
    FUZZ_CHECK(answered <= lines_taken);
    return 0;
}
