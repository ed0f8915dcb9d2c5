/*
 * Turns window lists and selection texts into JSON values and writes a value out as one line; the
 * place function passed in decides which coordinates the windows' bounds appear in.
 */
#include "front/result_json.h"

#include <cstdint>

namespace front {

json desktop_bounds(const platform::Bounds& bounds) {
    // Each value is cut on its own: x 10.6 with width 5.6 gives 10 and 5, so the right edge lands
    // on 15 although the real one is at 16.2.
    return {{"x", static_cast<int32_t>(bounds.x)},
            {"y", static_cast<int32_t>(bounds.y)},
            {"width", static_cast<int32_t>(bounds.width)},
            {"height", static_cast<int32_t>(bounds.height)}};
}

json windows_json(const WindowList& list, const PlaceBounds& place) {
    json windows = json::array();
    for (const platform::WindowInfo& window : list.windows)
        windows.push_back({{"id", window.id},
                           {"title", window.title},
                           {"app", window.app.empty() ? json(nullptr) : json(window.app)},
                           {"pid", window.pid > 0 ? json(window.pid) : json(nullptr)},
                           {"active", window.active},
                           {"bounds", window.bounds ? place(*window.bounds) : json(nullptr)}});
    return {{"windows", std::move(windows)}};
}

json selection_json(const SelectionText& selection) { return {{"text", selection.text}}; }

// With the library's default handler, dump would throw on text that is not UTF-8.
std::string json_line(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace front
