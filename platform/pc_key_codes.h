// Which key of a PC keyboard is the physical key that a virtual key code names.
//
// The core speaks the virtual key codes of the desktop it was written for
// (layout independent: 0 is the key left of S whatever it types). On a PC
// keyboard the same physical key has the evdev code + 8: the keycodes of every
// XKB keymap built by the evdev rules, which X and Wayland compositors use.
#pragma once

#include <cstdint>

namespace platform {

// 0 when the virtual key has no key on a PC keyboard.
uint8_t keycode_for_virtual_key(uint16_t virtual_key);

// Whether some virtual key is this keycode: such keys are never borrowed for
// typing, so that a key command always presses what it names.
bool keycode_has_virtual_key(uint8_t keycode);

}  // namespace platform
