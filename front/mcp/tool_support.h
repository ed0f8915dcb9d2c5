// What the tools share: the agent's coordinate space at the moment of a
// call, running commands of the line protocol, and the parts of a result.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "front/mcp/agent_space.h"
#include "front/commands.h"
#include "front/mcp/json_rpc.h"

// The main display and the screenshots' size, read afresh for each call.
struct AgentSpace {
    PixelSize screen;
    PixelSize image;
};
AgentSpace current_agent_space(const ImageLimits& limits);

// What a tool could not do, thrown by fail and caught where the call's
// result is made.
struct tool_failure {
    std::string message;
};
[[noreturn]] void fail(const std::string& message);

// The permission gate of the session's tool calls.
front::PermissionGate& tool_gate();

// Runs one command of the line protocol with these words (command word
// first), as serve mode runs it, and returns its output; a failure goes on
// as the request's failure.
std::string run_words(const std::vector<std::string>& words);

// How large the capture messages may be, and the JPEG quality of every picture.
inline constexpr double jpeg_quality = 0.75;

// How long settling waits by default, before a look and in the settle tool:
// long enough for a program to answer an input, not so long that an agent
// loop drags.
inline constexpr int32_t settle_min_ms = 100;
inline constexpr int32_t settle_calm_ms = 250;
inline constexpr int32_t settle_max_ms = 3000;

// A whole number of the schema as one coordinate of the screenshot, which
// is extent pixels long; fails, naming the argument, when it is off the
// screenshot.
int32_t agent_coordinate(const json& value, const std::string& name, int32_t extent);

// The screen pixels under agent pixel (x, y), as a command takes them.
struct ScreenPoint {
    std::string x;
    std::string y;
};
ScreenPoint screen_point(int32_t x, int32_t y, const AgentSpace& space);
// The point of the arguments x and y.
ScreenPoint screen_point(const json& arguments, const AgentSpace& space);
// Whether the arguments name a point: both x and y or neither (the schema
// sees to that).
bool names_point(const json& arguments);
// The modifiers argument as a modifier list of the commands: "-" for none.
std::string modifier_list(const json& arguments);

// A duration argument in seconds, in whole milliseconds.
int milliseconds_of(const json& seconds);

json text_content(const std::string& text);
json image_content(std::string jpeg_base64);
json tool_result(json content);

// A screenshot of all the screen at the agent's size: an image part and a
// text part that gives both sizes. Fails with the capture's message.
json screenshot_content(const AgentSpace& space);

// Makes sure the capture stream for screenshots runs, so that settling sees
// the screen from now on; fails with the capture's message.
void watch_screen(const AgentSpace& space);

// Runs action, an input of the agent. With "look": true among the arguments,
// the stream is made sure of first (a failure there stops all before
// anything is done), and after the action the result also holds a
// screenshot taken once the screen is calm.
json act(const json& arguments, const AgentSpace& space, const std::function<void()>& action);
