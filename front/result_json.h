// The results that are data, as the one JSON value that every front end gives
// (one-shot and serve as a line of text, MCP as its tool's result). Bounds go
// through place, which puts global desktop coordinates into the front end's
// own (MCP: the agent's screenshot pixels).
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "front/requests.h"

namespace front {

using json = nlohmann::json;

// {"x", "y", "width", "height"} of a rectangle in the front end's coordinates.
using PlaceBounds = std::function<json(const platform::Bounds& bounds)>;

// In global desktop coordinates, truncated toward zero, as the other commands give points.
json desktop_bounds(const platform::Bounds& bounds);

// {"windows": [{"id", "title", "app", "pid", "active", "bounds"}]}: pid and
// bounds null where the desktop does not tell them, app null when empty.
json windows_json(const WindowList& list, const PlaceBounds& place);
// {"text"}
json selection_json(const SelectionText& selection);

// The value on one line, any text that is not UTF-8 with U+FFFD in its place.
std::string json_line(const json& value);

}  // namespace front
