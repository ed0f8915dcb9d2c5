// Which X key is the physical key that a virtual key code names.
//
// The core speaks the virtual key codes of the desktop it was written for
// (layout independent: 0 is the key left of S whatever it types). On X the same
// physical key of a PC keyboard has the evdev code + 8, the keycodes of every
// XKB keymap built by the evdev rules.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace x11 {

// 0 when the virtual key has no key on a PC keyboard.
xcb_keycode_t keycode_for_virtual_key(uint16_t virtual_key);

// Whether some virtual key is this X key: such keys are never borrowed for
// typing, so that a key command always presses what it names.
bool keycode_has_virtual_key(xcb_keycode_t keycode);

}  // namespace x11
