// The tools of the MCP server: what tools/list shows and tools/call runs.
#pragma once

#include <string>
#include <vector>

#include "front/mcp/protocol.h"
#include "front/mcp/tool_actions.h"

namespace mcp {

// What a tool does to the desktop, as the tool annotations of MCP tell it.
struct Effects {
    bool read_only = false;    // changes nothing
    bool destructive = false;  // may delete or overwrite something (meaningful when not read-only)
    bool idempotent = false;   // a second call with the same arguments does nothing more
    bool open_world = false;   // reaches whatever the desktop's applications reach
};

struct Tool {
    std::string name;
    std::string title;
    std::string description;
    json input_schema;
    // The JSON Schema of the data that the tool returns as structuredContent
    // (its action answers with data_result); null for a tool that returns
    // none, only text and pictures.
    json output_schema;
    Effects effects;
    ToolAction action = nullptr;
};

const std::vector<Tool>& tool_table();
// Null when no tool has that name.
const Tool* find_tool(const std::string& name);
// The tools as tools/list lists them.
json tool_list();

// A tool's failure as its result: isError true, the text its one content part.
json failed_tool_result(const std::string& text);

// Runs a tool whose arguments conform to its schema: its result, or for a
// failure a result with isError true and the message (on one line, as a
// serve reply has it) as its text.
json run_tool(const Tool& tool, const json& arguments, ToolContext& context);

}  // namespace mcp
