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

// How the levels of spare keys are reached in the present state. Levels 1 and
// 2 as ALPHABETIC gives them: level 2 with Shift or Lock, but not both. A
// Shift that the user holds (or a keymap without one) leaves a single one of
// them, and the flag keys alone. Levels 3 and 4 are the same with the
// level-three shift, which we hold for them (a key that types
// ISO_Level3_Shift, AltGr on many layouts); only while nobody else holds or
// locks that modifier and the keymap has a key for it.
struct SpareLevels {
    LevelMask reachable = 0;
    bool lock = false;
    bool shift_free = false;            // ours to press or not
    uint8_t level_three = 0;            // its real modifier; 0: levels 3 and 4 are out of reach
    xcb_keycode_t level_three_key = 0;  // the key that gives it

    bool shift_for(unsigned level) const { return shift_free && ((level & 1) == 1) != lock; }
    bool level_three_for(unsigned level) const { return (level & 2) != 0; }
};

SpareLevels spare_levels_in(xkb_keymap* keymap, const KeyboardState& server);

}  // namespace x11
