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

xkb_keycode_t shift_keycode(const KeyIndex& index);

}  // namespace wayland
