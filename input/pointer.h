// Pointer placement and the one way every mouse event is built and posted.
#pragma once

#include <cstdint>

#include "input/event_source.h"
#include "platform/events.h"

// Pulls a point into [0, W-1] x [0, H-1] of the main display, read afresh.
platform::Point clamp_to_display(double x, double y);
// A click state of 0 or less, and a mask of 0, leave those fields as created.
// Fails when the desktop does not take the event.
[[nodiscard]] InputFailure post_mouse(platform::MouseEventType type, int32_t button, uint64_t mask,
                                      int32_t click_state, platform::Point at);
