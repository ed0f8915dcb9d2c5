#include "input/pointer.h"

#include <cmath>

#include "input/event_source.h"

platform::Point clamp_to_display(double x, double y) {
    platform::Size display = platform::main_display_size();
    // A drag point may read as NaN, which no comparison below would catch.
    if (std::isnan(x)) x = 0;
    if (std::isnan(y)) y = 0;
    if (x < 0) x = 0;
    if (x > display.width - 1) x = display.width - 1;
    if (y < 0) y = 0;
    if (y > display.height - 1) y = display.height - 1;
    return {x, y};
}

InputFailure post_mouse(platform::MouseEventType type, int32_t button, uint64_t mask, int32_t click_state,
                        platform::Point at) {
    platform::EventRef event = platform::create_mouse_event(source(), type, at, button);
    if (click_state > 0) platform::set_click_state(*event, click_state);
    if (mask != 0) platform::set_event_flags(*event, mask);
    return platform::post_event(*event);
}
