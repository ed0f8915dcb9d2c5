// The accessibility tree's elements as the front ends give them: read with
// ids, which hold until the next read (an id of an earlier one is refused,
// not taken for another element), and as the JSON value of every front end.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "front/failure.h"
#include "front/requests.h"

namespace front {

// The most elements that one read gives; the list says when it had more.
inline constexpr size_t element_cap = 400;

// Reads the elements of the scope and remembers them for element_center.
Expected<ElementList> read_elements(platform::ElementScope scope);

// The centre of the element of that id in the last list read, in the
// desktop's coordinates; the failure names the id when it is unknown, of
// an earlier list, or has no place on the screen.
Expected<platform::Point> element_center(const std::string& id);

// {"elements": [{"id", "role", "name", "text", "states", "bounds"}], "focused", "capped"},
// bounds in the space that to_space maps the desktop's coordinates to
// ("window_relative": true on those whose place on the screen is unknown).
using BoundsMapping = std::function<platform::ElementBounds(const platform::ElementBounds&)>;
nlohmann::json elements_json(const ElementList& list, const BoundsMapping& to_space);

}  // namespace front
