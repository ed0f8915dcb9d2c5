// Which key of an xkbcommon keymap gives which keysym, with some modifiers and
// groups in effect, as both real backends look keys up for typing.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <unordered_map>

#include "platform/linux/shared/xkb_refs.h"

namespace platform {

// The mask of the keymap's modifier of that name, 0 when it has none.
inline xkb_mod_mask_t mod_mask(xkb_keymap* keymap, const char* name) {
    xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
    return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << index;
}

// Modifiers held down, latched and locked, and the groups in effect.
struct KeyboardState {
    xkb_mod_mask_t depressed = 0;
    xkb_mod_mask_t latched = 0;
    xkb_mod_mask_t locked = 0;
    xkb_layout_index_t base_group = 0;
    xkb_layout_index_t latched_group = 0;
    xkb_layout_index_t locked_group = 0;
};

// A state of keymap with those in effect; null when xkbcommon has no memory for it.
inline XkbStateRef state_for(xkb_keymap* keymap, const KeyboardState& in_effect) {
    XkbStateRef state(xkb_state_new(keymap));
    if (state)
        xkb_state_update_mask(state.get(), in_effect.depressed, in_effect.latched, in_effect.locked,
                              in_effect.base_group, in_effect.latched_group, in_effect.locked_group);
    return state;
}

// Keycode: the backend's own width of keycodes.
template <typename Keycode>
struct KeyChoice {
    Keycode keycode = 0;  // 0: no key of the index gives the keysym
    bool shift = false;   // the key gives it with Shift held
};

template <typename Keycode>
using KeyIndex = std::unordered_map<xkb_keysym_t, KeyChoice<Keycode>>;

// The keys for which counts(keycode) holds, by the keysym that each gives in
// the state in effect: first every key with no further modifier, then with
// Shift (unless Shift is held already); the lowest keycode wins.
template <typename Keycode, typename Counts>
KeyIndex<Keycode> index_keys(xkb_keymap* keymap, const KeyboardState& in_effect, Counts counts) {
    KeyIndex<Keycode> index;
    xkb_mod_mask_t shift_mask = mod_mask(keymap, XKB_MOD_NAME_SHIFT);
    for (bool shift : {false, true}) {
        if (shift && (shift_mask == 0 || (in_effect.depressed & shift_mask) != 0)) break;
        KeyboardState pressing = in_effect;
        if (shift) pressing.depressed |= shift_mask;
        XkbStateRef state = state_for(keymap, pressing);
        if (!state) break;
        for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= xkb_keymap_max_keycode(keymap);
             ++keycode) {
            if (!counts(keycode)) continue;
            xkb_keysym_t keysym = xkb_state_key_get_one_sym(state.get(), keycode);
            if (keysym != XKB_KEY_NoSymbol)
                index.try_emplace(keysym, KeyChoice<Keycode>{static_cast<Keycode>(keycode), shift});
        }
    }
    return index;
}

}  // namespace platform
