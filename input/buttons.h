// Button words as platform buttons and the event types that press and release them.
#pragma once

#include <cstdint>

#include "platform/events.h"

struct Button {
    int32_t number;
    platform::MouseEventType down;
    platform::MouseEventType up;
};

// "left", "right", "middle", "back", compared exactly; any other word is button 4.
Button button_for_name(const char* word);
