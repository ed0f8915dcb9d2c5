// What an event of the event services is on X: the XTest input it stands for,
// and the flags that the modifier keys must show while it goes out.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "input/platform_events.h"

namespace platform {

// A pointer move, press or release, at a point in global coordinates.
struct PointerAction {
    MouseEventType type;
    Point at;
    uint8_t x_button;  // for presses and releases
};

// One wheel click per non-zero delta; the sign tells the direction.
struct WheelAction {
    int32_t vertical;
    int32_t horizontal;
};

struct Event {
    std::variant<PointerAction, WheelAction> action;
    std::optional<uint64_t> flags;  // absent: never set
    // Stored but never sent: X has no click state; clients count clicks by
    // their own timing.
    int64_t click_state = 0;
};

}  // namespace platform
