// What each tool does with arguments that conform to its schema: JSON mapped
// onto the core's typed requests, in the agent's coordinates, and their
// results made into the parts of a tool's result. A failure is the tool's.
#pragma once

#include <cstdint>

#include "front/commands.h"
#include "front/failure.h"
#include "front/mcp/agent_space.h"
#include "front/mcp/protocol.h"
#include "front/mcp/verbatim_texts.h"

namespace mcp {

class ToolQueue;
class ProgressReport;

// What a tool call runs with.
struct ToolContext {
    const ImageLimits& limits;
    // The session's gate: a positive answer holds for a second.
    front::PermissionGate& gate;
    // Whose waits a cancellation cuts short.
    ToolQueue& calls;
    // The call's progress, for a client that asked for it.
    ProgressReport& progress;
    // The pictures of the call's result, to go with its answer.
    VerbatimTexts pictures{};
};

using ToolAction = front::Expected<json> (*)(const json& arguments, ToolContext& context);

// How long settling waits by default, before a look and in the settle tool:
// long enough for a program to answer an input, not so long that an agent
// loop drags.
inline constexpr int32_t settle_min_ms = 100;
inline constexpr int32_t settle_calm_ms = 250;
inline constexpr int32_t settle_max_ms = 3000;

front::Expected<json> screenshot_tool(const json& arguments, ToolContext& context);
front::Expected<json> zoom_tool(const json& arguments, ToolContext& context);
front::Expected<json> cursor_position_tool(const json& arguments, ToolContext& context);
front::Expected<json> wait_tool(const json& arguments, ToolContext& context);
front::Expected<json> settle_tool(const json& arguments, ToolContext& context);
front::Expected<json> elements_tool(const json& arguments, ToolContext& context);

// The elements tool's result value: the list with its bounds in agent pixels.
json elements_value(const front::ElementList& list, const AgentSpace& space);

front::Expected<json> click_tool(const json& arguments, ToolContext& context);
front::Expected<json> mouse_move_tool(const json& arguments, ToolContext& context);
front::Expected<json> mouse_down_tool(const json& arguments, ToolContext& context);
front::Expected<json> mouse_up_tool(const json& arguments, ToolContext& context);
front::Expected<json> drag_tool(const json& arguments, ToolContext& context);
front::Expected<json> scroll_tool(const json& arguments, ToolContext& context);

front::Expected<json> type_tool(const json& arguments, ToolContext& context);
front::Expected<json> key_tool(const json& arguments, ToolContext& context);
front::Expected<json> hold_key_tool(const json& arguments, ToolContext& context);

front::Expected<json> wait_for_change_tool(const json& arguments, ToolContext& context);
front::Expected<json> windows_tool(const json& arguments, ToolContext& context);
front::Expected<json> activate_window_tool(const json& arguments, ToolContext& context);
front::Expected<json> read_clipboard_tool(const json& arguments, ToolContext& context);
front::Expected<json> write_clipboard_tool(const json& arguments, ToolContext& context);

json text_content(const std::string& text);

// The result of a tool that returns data, as its output schema (tools.cpp)
// describes it: data as structuredContent, the same JSON as the last text
// part, after the parts of content.
json data_result(json data, json content = json::array());

}  // namespace mcp
