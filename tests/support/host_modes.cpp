/*
 * Describes each mode as data (opening lines, request builder, expected reply), which start_typing
 * plays to a host without asking which mode it is.
 */
#include "tests/support/host_modes.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "image/base64_encode.h"

namespace {

std::string serve_typing(const std::string& text) {
    // Base64 keeps a newline or a space in the text from splitting the request: "hi" goes out as
    // "1 type aGk=".
    return "1 type " + image::base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string mcp_typing(const std::string& text) {
    nlohmann::json call{{"jsonrpc", "2.0"},
                        {"id", 1},
                        {"method", "tools/call"},
                        {"params", {{"name", "type"}, {"arguments", {{"text", text}}}}}};
    return call.dump();
}

}  // namespace

HostMode serve_mode() { return {"serve", {}, 0, serve_typing, "1 ok "}; }

HostMode mcp_mode() {
    // The notification carries no id and so gets no answer: two opening lines, one reply.
    return {"mcp",
            {R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})",
             R"({"jsonrpc":"2.0","method":"notifications/initialized"})"},
            1,
            mcp_typing,
            R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"ok","type":"text"}],"isError":false}})"};
}

bool start_typing(ChildProcess& host, const HostMode& mode, const std::string& text) {
    for (const std::string& line : mode.opening) host.write_line(line);
    // Read first, so that a caller reading the next line does not take one of these for the typing
    // reply.
    for (size_t i = 0; i < mode.opening_replies; ++i)
        if (!host.read_line()) return false;
    host.write_line(mode.typing(text));
    return true;
}
