// The paced event sequences of the pointer commands: a click, a drag along a
// path, wheel notches. Each fails at the first event that the desktop does
// not take; what was posted before stays posted.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "input/buttons.h"
#include "input/event_source.h"
#include "platform/events.h"

// A move to at, then count clicks of the button (count below 2: one), each
// with its click state, all with the flags of mask.
[[nodiscard]] InputFailure click(platform::Point at, const Button& button, int32_t count, uint64_t mask);

// The left button pressed at the first point of path (at least one point, all
// on the display), moved through the others in even steps, released at the last.
[[nodiscard]] InputFailure drag(const std::vector<platform::Point>& path, uint64_t mask);

// The wheel deltas of one notch in "up", "down", "left" or "right"; any other
// word is no movement.
struct WheelDeltas {
    int32_t vertical;
    int32_t horizontal;
};
WheelDeltas deltas_for_direction(const char* direction);

// A move to over, when given, then notches wheel events (below 2: one).
[[nodiscard]] InputFailure scroll(std::optional<platform::Point> over, WheelDeltas deltas, int32_t notches,
                                  uint64_t mask);
