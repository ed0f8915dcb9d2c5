// Which button a mouse event works, as both real backends read it: left and
// right events by their type, the others by their button number. Each backend
// has its own codes for the buttons, by index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/events.h"

namespace platform {

// Button indices: 0 left, 1 right, 2 middle, 3 back, 4 forward.
inline constexpr size_t mouse_button_count = 5;

constexpr bool presses_button(MouseEventType type) {
    return type == MouseEventType::left_down || type == MouseEventType::right_down || type == MouseEventType::other_down;
}

constexpr bool releases_button(MouseEventType type) {
    return type == MouseEventType::left_up || type == MouseEventType::right_up || type == MouseEventType::other_up;
}

// A move or a drag works none.
constexpr bool works_button(MouseEventType type) { return presses_button(type) || releases_button(type); }

// The index of the button that a press or release works; none for a move or a
// drag, and for a number beyond the buttons (which is not posted).
constexpr std::optional<size_t> button_index(MouseEventType type, int32_t number) {
    if (type == MouseEventType::left_down || type == MouseEventType::left_up) return 0;
    if (type == MouseEventType::right_down || type == MouseEventType::right_up) return 1;
    if (!works_button(type) || number < 0 || number >= static_cast<int32_t>(mouse_button_count)) return std::nullopt;
    return static_cast<size_t>(number);
}

}  // namespace platform
