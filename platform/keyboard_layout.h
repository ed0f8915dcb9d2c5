// The current ASCII-capable keyboard layout, for looking up which key types
// which character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// How many virtual key codes there are (see events.h).
inline constexpr uint16_t virtual_key_count = 128;

// What each key types with no modifier held, as UTF-16 units; empty when nothing.
struct KeyboardLayout {
    std::u16string keys[virtual_key_count];
};

// None when the desktop has no such layout.
std::optional<KeyboardLayout> copy_keyboard_layout();
// Changes whenever what copy_keyboard_layout gives may have changed since
// (the user switched layouts or groups, or remapped keys). Every change that
// the desktop made before the call counts, so it may wait for the desktop.
uint64_t keyboard_layout_generation();
// What the key types with no modifier held; empty when nothing.
std::u16string key_characters(const KeyboardLayout& layout, uint16_t virtual_key);

}  // namespace platform
