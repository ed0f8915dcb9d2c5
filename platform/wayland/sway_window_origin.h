// Where a window is on sway, which tells its clients nothing of the kind but
// tells it over its IPC socket ($SWAYSOCK): the accessibility tree's
// window-relative extents need the window's corner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace wayland {

struct LayoutPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The corner of the content of the window of that process whose title is
// title (the first of the process when none has it), in the layout's
// coordinates, from sway's tree; none without sway, or without such a window.
std::optional<LayoutPoint> sway_window_origin(int32_t pid, const std::string& title);

}  // namespace wayland
