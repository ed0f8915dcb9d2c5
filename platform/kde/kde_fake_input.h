// kwin's fake input device: absolute pointer moves (kwin places the pointer
// on whole pixels), buttons, the wheel and keys by their evdev codes, read
// with the compositor's own keymap. Each request has been handled by kwin
// when its function returns without a failure.
#pragma once

#include <cstdint>

#include "platform/events.h"
#include "platform/kde/kde_desktop.h"

namespace kde {

// Buttons as the kernel numbers them (BTN_LEFT ...), which the protocol carries.
inline constexpr uint32_t button_codes[] = {0x110, 0x111, 0x112, 0x113, 0x114};  // left right middle back forward

// Moves the pointer to a point of the main output (0,0 its top left corner),
// rounded to the whole pixel where kwin puts it; that is where the process
// then knows it to be.
platform::PostFailure move_pointer(Desktop& desktop, platform::Point to);
platform::PostFailure press_button(Desktop& desktop, uint32_t button, bool down);
// Whole notches: on the vertical axis positive steps scroll down, on the
// horizontal axis right, as the protocol counts.
platform::PostFailure turn_wheel(Desktop& desktop, bool vertical, int32_t steps);
// A key by its evdev code (the xkb keycode - 8).
platform::PostFailure press_evdev_key(Desktop& desktop, uint32_t code, bool down);

}  // namespace kde
