// Text as key presses, whatever the keyboard layout.
#pragma once

#include <chrono>
#include <string>

#include "input/platform_events.h"
#include "platform/x11/x11_desktop.h"

namespace x11 {

// How long a chunk waits for a spare key while other processes hold them all.
inline constexpr std::chrono::seconds spare_key_wait{5};

// Sends, in order, the presses and releases that type the characters of units
// into the focused window: a character that a key of the layout types in the
// present state, with no modifier or with Shift, goes out on that key (Shift
// held by the flag keys where it is needed); any other on a spare key bound to
// it. Characters that X has no keysym
// for (Unicode noncharacters) cannot be typed and are left out. The characters
// of ahead, which come next, get spare keys bound early where levels are free,
// and keep those that they have. Returns why the characters from some point on
// could not be typed (those before it went out).
platform::PostFailure type_characters(Desktop& desktop, const std::u16string& units, const std::u16string& ahead);

}  // namespace x11
