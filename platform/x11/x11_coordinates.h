// From the desktop's global coordinates to the X root window's pixels.
#pragma once

#include <cstdint>

#include "input/platform_events.h"
#include "platform/x11/x11_main_display.h"

namespace x11 {

struct RootPoint {
    int16_t x = 0;
    int16_t y = 0;
};

// One point is one pixel; global coordinates start at the main monitor's
// origin. Each coordinate is rounded to the nearest pixel and held to the 16-bit
// range of X coordinates; one that is not a number counts as 0, as text that is
// no number does.
RootPoint to_root(platform::Point global, const MonitorArea& main);

}  // namespace x11
