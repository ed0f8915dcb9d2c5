// Which modifier keys hold the modifiers of an event's flags.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wayland/wayland_keymap.h"

namespace wayland {

// The left-hand keys of the flags in mask (Shift, Control, Alt for Option,
// Super for Command), as the layout has them (a layout may move them), else
// where a PC keyboard has them; in that order.
std::vector<xkb_keycode_t> flag_keycodes(const KeyIndex& index, uint64_t mask);

// The flags whose key (as flag_keycodes finds it) is keycode: 0 for a key of
// no flag; more than one only where the layout lacks a key and has another
// flag's key at the PC keyboard's place of it.
uint64_t flags_of_keycode(const KeyIndex& index, xkb_keycode_t keycode);

xkb_keycode_t shift_keycode(const KeyIndex& index);

}  // namespace wayland
