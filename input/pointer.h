// The pointer: its buttons, where its events may go, and the paced event
// sequences of the pointer commands (a click, a drag along a path, wheel
// notches). Each sequence fails at the first event that the desktop does not
// take; what was posted before stays posted.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "input/events.h"
#include "platform/events.h"

namespace input {

// The five buttons, numbered as the desktop numbers them.
enum class Button : int32_t { left = 0, right = 1, middle = 2, back = 3, forward = 4 };

// "left", "right", "middle", "back" or "forward", compared exactly; none for any other word.
std::optional<Button> button_named(std::string_view word);

// The button's number and the event types that press and release it.
struct ButtonEvents {
    int32_t number;
    platform::MouseEventType down;
    platform::MouseEventType up;
};
ButtonEvents events_of(Button button);

// Pulls a point into [0, W-1] x [0, H-1] of the main display, read afresh.
platform::Point clamp_to_display(platform::Point at);

// The one way every mouse event is built and posted. A click state of 0 or
// less, and a mask of 0, leave those fields as created.
[[nodiscard]] Failure post_mouse(platform::MouseEventType type, int32_t button, uint64_t mask, int32_t click_state,
                                 platform::Point at);

// A move to at, then count clicks of the button (count below 2: one), each
// with its click state, all with the flags of mask.
[[nodiscard]] Failure click(platform::Point at, Button button, int32_t count, uint64_t mask);

// The left button pressed at the first point of path (at least one point, all
// on the display), moved through the others in even steps, released at the last.
// progress counts the points reached: the first once pressed there, each
// other at the end of its segment, the last once released.
[[nodiscard]] Failure drag(const std::vector<platform::Point>& path, uint64_t mask, const Progress& progress = {});

// The wheel deltas of one notch.
struct WheelDeltas {
    int32_t vertical = 0;
    int32_t horizontal = 0;
};
// Towards "up", "down", "left" or "right", compared exactly; none for any other word.
std::optional<WheelDeltas> notch_towards(std::string_view direction);

// A move to over, when given, then notches wheel events (below 2: one).
[[nodiscard]] Failure scroll(std::optional<platform::Point> over, WheelDeltas notch, int32_t notches, uint64_t mask);

}  // namespace input
