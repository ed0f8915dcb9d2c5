// The lifecycle and the methods of an MCP session, as its reader meets each
// incoming line: answers what it can at once, queues the tool calls.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "front/mcp/answers.h"
#include "front/mcp/json_rpc.h"

// The longest message taken, in bytes.
inline constexpr size_t message_limit = size_t{16} << 20;

// The protocol versions this server speaks, newest first.
inline constexpr const char* protocol_versions[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};

// The version to answer a client that asks for this one: its own when this
// server speaks it, else the newest.
const char* negotiated_version(const std::string& asked);

// One client's session, from before its initialize on.
class McpSession {
public:
    // One line of input, a message or a batch of them.
    void take_line(const std::string& line);
    // A line that was longer than a message may be, thrown away unread.
    void take_overlong_line();

private:
    void take_message(const json& message, const BatchRef& batch);
    void take_request(const json& id, const std::string& method, const json& params, const BatchRef& batch);
    void take_initialize(const json& id, const json& params, const BatchRef& batch);
    void take_tool_call(const json& id, const json& params, const BatchRef& batch);

    // The version agreed by initialize; none before it.
    std::optional<std::string> agreed_version_;
};
