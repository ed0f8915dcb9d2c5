// What each tool does, with arguments that conform to its schema. Failures
// go through fail, as a command's do.
#pragma once

#include "front/mcp/agent_space.h"
#include "front/mcp/json_rpc.h"

using tool_action = json (*)(const json& arguments, const ImageLimits& limits);

// These five are the ones the tool table marks read-only. Like those below, they are reached
// through run_tool, which turns a request_failure thrown inside them into an error result.
json screenshot_tool(const json& arguments, const ImageLimits& limits);
json zoom_tool(const json& arguments, const ImageLimits& limits);
json cursor_position_tool(const json& arguments, const ImageLimits& limits);
json wait_tool(const json& arguments, const ImageLimits& limits);
json settle_tool(const json& arguments, const ImageLimits& limits);

// In the schemas, click, mouse_down, mouse_up and scroll may come without a point, mouse_move
// needs both x and y, and drag takes a path instead.
json click_tool(const json& arguments, const ImageLimits& limits);
json mouse_move_tool(const json& arguments, const ImageLimits& limits);
json mouse_down_tool(const json& arguments, const ImageLimits& limits);
json mouse_up_tool(const json& arguments, const ImageLimits& limits);
json drag_tool(const json& arguments, const ImageLimits& limits);
json scroll_tool(const json& arguments, const ImageLimits& limits);

// Keyboard input: the schemas give these three no coordinates.
json type_tool(const json& arguments, const ImageLimits& limits);
json key_tool(const json& arguments, const ImageLimits& limits);
json hold_key_tool(const json& arguments, const ImageLimits& limits);
