// The Model Context Protocol as this server speaks it: JSON-RPC 2.0 messages,
// and the session that meets each incoming line, answers what it can at once
// (initialize, ping, tools/list, the errors) and queues the tool calls.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace mcp {

using json = nlohmann::json;

inline constexpr int parse_error = -32700;
inline constexpr int invalid_request = -32600;
inline constexpr int method_not_found = -32601;
inline constexpr int invalid_params = -32602;

json rpc_result(const json& id, json result);
json rpc_error(const json& id, int code, const std::string& message);

// The message on one line: JSON escapes every control character inside
// strings, and bytes that are no UTF-8 (a message cut mid-character) become
// U+FFFD rather than an exception.
std::string one_line(const json& message);

// The longest message taken, in bytes.
inline constexpr size_t message_limit = size_t{16} << 20;

// The protocol versions this server speaks, newest first.
inline constexpr const char* protocol_versions[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};

// The version to answer a client that asks for this one: its own when this
// server speaks it, else the newest.
const char* negotiated_version(const std::string& asked);

class Output;
class ToolQueue;
// The answers to the members of one batch (stdio.h); null for a message on a
// line of its own.
struct BatchAnswers;
using BatchRef = std::shared_ptr<BatchAnswers>;

// One client's session, from before its initialize on: it answers on output
// and puts the tool calls in calls, for the thread that runs them.
class Session {
public:
    Session(Output& output, ToolQueue& calls) : output_(output), calls_(calls) {}

    // One line of input, a message or a batch of them.
    void take_line(const std::string& line);
    // A line that was longer than a message may be, thrown away unread.
    void take_overlong_line();

private:
    void take_message(const json& message, const BatchRef& batch);
    void take_request(const json& id, const std::string& method, const json& params, const BatchRef& batch);
    void take_initialize(const json& id, const json& params, const BatchRef& batch);
    void take_tool_call(const json& id, const json& params, const BatchRef& batch);
    void take_notification(const std::string& method, const json& params);

    Output& output_;
    ToolQueue& calls_;
    // The version agreed by initialize; none before it.
    std::optional<std::string> agreed_version_;
};

}  // namespace mcp
