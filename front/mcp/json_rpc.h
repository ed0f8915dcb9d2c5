// JSON-RPC 2.0 messages as an MCP session writes them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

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
