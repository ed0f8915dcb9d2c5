/*
 * Takes a client's JSON-RPC lines apart, answers what needs no tool and queues the rest. A line
 * goes from take_line, which parses it and opens a batch if it is an array, to take_message, which
 * checks the envelope, and on to take_request or take_notification. Each message ends in an
 * answer, in answer_none, or in a queued call that carries its batch along to be answered later.
 * The version that initialize agrees on is the shared state: it opens the tools methods, allows
 * batches and decides how schema violations are reported.
 */
#include "front/mcp/protocol.h"

#include <utility>

#include "front/mcp/schema_check.h"
#include "front/mcp/server.h"
#include "front/mcp/stdio.h"
#include "front/mcp/tools.h"
#include "platform/messages.h"

namespace mcp {

namespace {

// From this version on, arguments that break a tool's schema are the tool's
// failure, which the model sees, rather than an error of the protocol.
constexpr const char* argument_failures_as_results = "2025-11-25";
// The one version whose clients may send batches.
constexpr const char* batch_version = "2025-03-26";

const char* server_instructions =
    "Drives this computer's desktop. Take a screenshot first: every coordinate that the tools take or return is "
    "a pixel of the screenshots, whatever the screen's real size. Input tools accept look: true to get a "
    "screenshot of the result once the screen is calm, in the same call.";

// JSON-RPC as MCP uses it: a string or an integer, which JSON may also write
// as 1e3 or 2.0 (as JSON Schema's integer takes them); a fraction is no id.
bool valid_id(const json& id) { return id.is_string() || is_whole_number(id); }

// What a request without params is taken to have.
const json& empty_object() {
    // Static, because take_message keeps a reference to it while the request is handled.
    static const json none = json::object();
    return none;
}

json initialize_result(const std::string& version) {
    return {{"protocolVersion", version},
            {"capabilities", {{"tools", {{"listChanged", false}}}}},
            {"serverInfo", {{"name", "morvik-input"}, {"title", "morvik-input"}, {"version", MORVIK_VERSION}}},
            {"instructions", server_instructions}};
}

}  // namespace

json rpc_result(const json& id, json result) {
    // Member by member: a brace list builds each member as a pair first, and
    // every tool call's answer is made here.
    json answer = json::object();
    answer.emplace("jsonrpc", "2.0");
    answer.emplace("id", id);
    answer.emplace("result", std::move(result));
    return answer;
}

json rpc_error(const json& id, int code, const std::string& message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

std::string one_line(const json& message) { return message.dump(-1, ' ', false, json::error_handler_t::replace); }

// The comparison is exact: a client asking for "2025-03-26" gets it back, while one asking for
// "2025-01-01" is offered "2025-11-25". The pointer returned is into the constant table, so it
// never dangles.
const char* negotiated_version(const std::string& asked) {
    for (const char* version : protocol_versions)
        if (asked == version) return version;
    return protocol_versions[0];
}

void Session::take_line(const std::string& line) {
    // A blank line gets no answer, not even a parse error; \r is in the set for lines that end in
    // CR LF.
    if (line.find_first_not_of(" \t\r") == std::string::npos) return;
    // With exceptions turned off, broken JSON comes back as a discarded value, tested next. No id
    // could be read from it, hence the null id in the answer.
    json message = json::parse(line, nullptr, false);
    if (message.is_discarded()) return output_.answer(nullptr, rpc_error(nullptr, parse_error, messages::rpc_unreadable_json.french));
    if (!message.is_array()) return take_message(message, nullptr);
    // Before initialize there is no agreed version, which also differs from batch_version, so
    // initialize itself cannot come inside a batch.
    if (agreed_version_ != batch_version)
        return output_.answer(nullptr,
                              rpc_error(nullptr, invalid_request, messages::rpc_batches_refused.french));
    if (message.empty()) return output_.answer(nullptr, rpc_error(nullptr, invalid_request, messages::rpc_empty_batch.french));
    // The size counts every member, notifications included. That is why each path below that has
    // nothing to say still calls answer_none with the batch.
    BatchRef batch = make_batch(message.size());
    for (const json& member : message) take_message(member, batch);
}

void Session::take_overlong_line() {
    // The limit is shown in MiB: 16 << 20 bytes shifted back gives 16. The line was not parsed, so
    // its id is unknown and null is sent.
    output_.answer(nullptr, rpc_error(nullptr, invalid_request,
                                      messages::format(messages::rpc_message_too_long, message_limit >> 20)));
}

void Session::take_message(const json& message, const BatchRef& batch) {
    if (!message.is_object())
        return output_.answer(batch, rpc_error(nullptr, invalid_request, messages::rpc_object_expected.french));
    // has_id and id are kept apart because an absent id makes a notification, whereas one that is
    // present but unusable, such as 1.5 or null, is an error. Both leave id null.
    bool has_id = message.contains("id");
    json id = has_id && valid_id(message["id"]) ? message["id"] : json(nullptr);
    if (!message.contains("method")) {
        // An answer of the client: we ask it nothing, so there is nothing to match.
        if (has_id && (message.contains("result") || message.contains("error"))) return output_.answer_none(batch);
        return output_.answer(batch, rpc_error(id, invalid_request, messages::rpc_method_missing.french));
    }
    // A missing member reads as null and fails here as well; so does the number 2.0, since only
    // the string matches.
    if (message.value("jsonrpc", json()) != "2.0")
        return output_.answer(batch, rpc_error(id, invalid_request, messages::rpc_version_expected.french));
    if (!message["method"].is_string())
        return output_.answer(batch, rpc_error(id, invalid_request, messages::rpc_method_not_text.french));
    if (has_id && id.is_null())
        return output_.answer(batch, rpc_error(id, invalid_request, messages::rpc_id_invalid.french));
    // A reference into message, as params is below; both hold only until this function returns, so
    // whatever outlives it must be copied.
    const std::string& method = message["method"].get_ref<const std::string&>();
    auto given = message.find("params");
    const json& params = given == message.end() ? empty_object() : *given;
    // A notification gets no error even when its params are of the wrong type; it is just not
    // acted on.
    if (!has_id) {
        if (params.is_object()) take_notification(method, params);
        return output_.answer_none(batch);
    }
    if (!params.is_object()) return output_.answer(batch, rpc_error(id, invalid_params, messages::rpc_params_not_object.french));
    take_request(id, method, params, batch);
}

// The order matters: initialize and ping are served before a version is agreed, and everything
// after the check may rely on agreed_version_ being set.
void Session::take_request(const json& id, const std::string& method, const json& params, const BatchRef& batch) {
    if (method == "initialize") return take_initialize(id, params, batch);
    if (method == "ping") return output_.answer(batch, rpc_result(id, json::object()));
    if (!agreed_version_)
        return output_.answer(batch, rpc_error(id, invalid_request, messages::rpc_not_initialized.french));
    if (method == "tools/list") return output_.answer(batch, rpc_result(id, {{"tools", tool_list()}}));
    if (method == "tools/call") return take_tool_call(id, params, batch);
    output_.answer(batch, rpc_error(id, method_not_found, messages::format(messages::rpc_unknown_method, method)));
}

void Session::take_initialize(const json& id, const json& params, const BatchRef& batch) {
    // Only a successful initialize sets the version, so a client refused below for a bad
    // protocolVersion may try again.
    if (agreed_version_) return output_.answer(batch, rpc_error(id, invalid_request, messages::rpc_already_initialized.french));
    if (!params.contains("protocolVersion") || !params["protocolVersion"].is_string())
        return output_.answer(batch, rpc_error(id, invalid_params, messages::rpc_protocol_version_not_text.french));
    agreed_version_ = negotiated_version(params["protocolVersion"].get<std::string>());
    output_.answer(batch, rpc_result(id, initialize_result(*agreed_version_)));
}

void Session::take_tool_call(const json& id, const json& params, const BatchRef& batch) {
    if (!params.contains("name") || !params["name"].is_string())
        return output_.answer(batch, rpc_error(id, invalid_params, messages::rpc_name_not_text.french));
    const std::string& name = params["name"].get_ref<const std::string&>();
    auto given = params.find("arguments");
    // A copy, because the call is run later, when the parsed line is gone; it is moved into the
    // queue at the end.
    json arguments = given == params.end() ? json::object() : *given;
    if (!arguments.is_object())
        return output_.answer(batch, rpc_error(id, invalid_params, messages::rpc_arguments_not_object.french));
    const Tool* tool = find_tool(name);
    if (tool == nullptr) return output_.answer(batch, rpc_error(id, invalid_params, messages::format(messages::rpc_unknown_tool, name)));
    if (std::optional<std::string> violation = schema_violation(tool->input_schema, arguments)) {
        // Versions are dates written year first, so comparing them as text orders them in time:
        // "2025-06-18" is less than "2025-11-25" and gets the protocol error.
        if (*agreed_version_ < argument_failures_as_results)
            return output_.answer(batch, rpc_error(id, invalid_params, *violation));
        return output_.answer(batch, rpc_result(id, failed_tool_result(*violation)));
    }
    // A token of another kind than JSON-RPC's ids asks for nothing we can name.
    const json* token = nullptr;
    if (auto meta = params.find("_meta"); meta != params.end() && meta->is_object()) {
        if (auto given_token = meta->find("progressToken"); given_token != meta->end()) token = &*given_token;
    }
    json progress_token = token != nullptr && valid_id(*token) ? *token : json(nullptr);
    // Nothing is answered here: the thread that takes the call from the queue answers it, using
    // the id and batch stored with it.
    calls_.push({id, tool, std::move(arguments), batch, std::move(progress_token)});
}

void Session::take_notification(const std::string& method, const json& params) {
    // notifications/initialized asks nothing of us; others are none of ours.
    if (method != "notifications/cancelled" || !params.contains("requestId")) return;
    // A call that had not started is forgotten: it gets no answer.
    if (std::optional<ToolCall> forgotten = calls_.cancel(params["requestId"])) output_.answer_none(forgotten->batch);
}

}  // namespace mcp
