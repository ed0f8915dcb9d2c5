// Which key of a PC keyboard is the physical key that a virtual key code names.
//
// The core speaks the virtual key codes of the desktop it was written for
// (layout independent: 0 is the key left of S whatever it types). On a PC
// keyboard the same physical key has the evdev code + 8: the keycodes of every
// XKB keymap built by the evdev rules, which X and Wayland compositors use.
#pragma once

#include <cstdint>
#include <string>

#include "platform/backend/backend_answers.h"
#include "platform/linux/shared/unicode_units.h"

namespace platform {

// 0 when the virtual key has no key on a PC keyboard.
uint8_t keycode_for_virtual_key(uint16_t virtual_key);

// Whether some virtual key is this keycode: such keys are never borrowed for
// typing, so that a key command always presses what it names.
bool keycode_has_virtual_key(uint8_t keycode);

// What each virtual key's key on a PC keyboard types, characters_of(keycode)
// giving its code points (a std::u32string); nothing for a virtual key with no
// such key.
template <typename CharactersOf>
void set_pc_keys(morvik_keyboard_layout& layout, CharactersOf characters_of) {
    for (uint16_t virtual_key = 0; virtual_key < virtual_key_count; ++virtual_key) {
        layout.sizes[virtual_key] = 0;
        uint8_t keycode = keycode_for_virtual_key(virtual_key);
        if (keycode == 0) continue;
        std::u16string units;
        for (char32_t character : characters_of(keycode)) units += utf16_of(character);
        set_key_units(layout, virtual_key, units);
    }
}

}  // namespace platform
