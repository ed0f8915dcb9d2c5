/*
 * Builds JSON-RPC result and error messages and turns a message into text.
 */
#include "front/mcp/json_rpc.h"

#include <utility>

json rpc_result(const json& id, json result) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

json rpc_error(const json& id, int code, const std::string& message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// An indent of -1 gives the compact form, without line breaks between members.
std::string one_line(const json& message) { return message.dump(-1, ' ', false, json::error_handler_t::replace); }
