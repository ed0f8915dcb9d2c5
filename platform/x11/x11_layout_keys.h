// The keys of the layout that give which keysym, and how spare keys' levels
// are reached, in the server's present state: what a press of a key for a
// keysym (typed text, a key named by its keysym) goes out on.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <unordered_map>

#include "platform/x11/x11_keyboard_state.h"
#include "platform/x11/x11_spare_keys.h"

namespace x11 {

struct KeyChoice {
    xcb_keycode_t keycode = 0;  // 0: on a spare key
    bool shift = false;
};

using KeyIndex = std::unordered_map<xkb_keysym_t, KeyChoice>;

// Which key of the layout gives which keysym in the server's present state, as
// a receiving client decodes it (locked Caps or Num Lock and the group
// included): first every key with no further modifier, then with Shift; the
// lowest keycode wins. Modifiers that the user holds count as they are, so a
// held Shift makes letters capitals and the small ones come from spare keys.
// Only keys that a virtual key names count: any other may be a spare key that
// another process binds and rebinds.
KeyIndex index_keys(xkb_keymap* keymap, const KeyboardState& server);

// How the levels of spare keys are reached in the present state. Their type
// gives level 2 with Shift or Lock, but not both. A Shift that the user holds
// (or a keymap without one) leaves a single level, and the flag keys alone.
struct SpareLevels {
    LevelMask reachable = 0;
    bool lock = false;
    bool shift_free = false;  // ours to press or not

    bool shift_for(unsigned level) const { return shift_free && (level == 1) != lock; }
};

SpareLevels spare_levels_in(xkb_keymap* keymap, const KeyboardState& server);

}  // namespace x11
