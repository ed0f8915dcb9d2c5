// The wheel's turns as whole notches, as the desktops that count the wheel in
// notches (the wlroots virtual pointer, GNOME's remote desktop) take them.
#pragma once

#include <cmath>
#include <cstdint>

namespace platform {

// The core counts the wheel in pixel units, a notch being this many.
inline constexpr double units_per_notch = 80;

// Notches of the core's pixel units, at least one for any turn: the core says
// up and left where the desktops count down and right.
inline int32_t notches(int32_t units) {
    if (units == 0) return 0;
    long steps = std::lround(-units / units_per_notch);
    return steps != 0 ? static_cast<int32_t>(steps) : (units > 0 ? -1 : 1);
}

}  // namespace platform
