// The tools of the MCP server: what tools/list shows and tools/call runs.
#pragma once

#include <string>
#include <vector>

#include "front/mcp/json_rpc.h"
#include "front/mcp/tool_actions.h"

struct Tool {
    std::string name;
    std::string title;
    std::string description;
    json input_schema;
    bool read_only = false;
    tool_action action = nullptr;
};

const std::vector<Tool>& tool_table();
// Null when no tool has that name.
const Tool* find_tool(const std::string& name);
// The tools as tools/list lists them.
json tool_list();

// Runs a tool whose arguments conform to its schema: its result, or for a
// failure a result with isError true and the message as its text.
json run_tool(const Tool& tool, const json& arguments, const ImageLimits& limits);
