/*
 * Works out which layout key, with or without Shift, gives each keysym, and which levels of the
 * spare keys a press can reach. Both functions take a snapshot of the server's modifiers and
 * groups and try it on private xkbcommon states, so no key is sent. The results hold only for that
 * keymap and snapshot.
 */
#include "platform/x11/x11_layout_keys.h"

#include <algorithm>

#include "platform/x11/x11_key_codes.h"
#include "platform/x11/x11_modifier_keys.h"

namespace x11 {

namespace {

xkb_mod_mask_t mask_of(xkb_keymap* keymap, const char* name) {
    xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
    return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << index;
}

}  // namespace

KeyIndex index_keys(xkb_keymap* keymap, const KeyboardState& server) {
    KeyIndex index;
    xkb_mod_mask_t shift_mask = mask_of(keymap, XKB_MOD_NAME_SHIFT);
    xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    for (bool shift : {false, true}) {
        // With Shift already down, the second pass would only repeat the first.
        if (shift && (shift_mask == 0 || (server.depressed & shift_mask) != 0)) break;
        KeyboardState pressing = server;
        if (shift) pressing.depressed |= shift_mask;
        XkbStateRef state = state_for(keymap, pressing);
        if (!state) break;
        for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= last; ++keycode) {
            auto code = static_cast<xcb_keycode_t>(keycode);
            if (!keycode_has_virtual_key(code)) continue;
            xkb_keysym_t keysym = xkb_state_key_get_one_sym(state.get(), keycode);
            // try_emplace never overwrites, so the loop order alone ranks the keys.
            if (keysym != XKB_KEY_NoSymbol) index.try_emplace(keysym, KeyChoice{code, shift});
        }
    }
    return index;
}

SpareLevels spare_levels_in(xkb_keymap* keymap, const KeyboardState& server) {
    xkb_mod_mask_t shift_mask = mask_of(keymap, XKB_MOD_NAME_SHIFT);
    xkb_mod_mask_t effective = server.depressed | server.latched | server.locked;
    SpareLevels levels;
    levels.lock = (effective & mask_of(keymap, XKB_MOD_NAME_CAPS)) != 0;
    levels.shift_free = shift_mask != 0 && (server.depressed & shift_mask) == 0;
    bool shift_held = (server.depressed & shift_mask) != 0;
    // Bit n stands for level n + 1. Shift held without Lock gives 1 << 1 = 0b10, level 2 alone;
    // with both, they cancel out to 0b01.
    levels.reachable = levels.shift_free ? 0b11u : 1u << (shift_held != levels.lock ? 1 : 0);
    // The modifier that a press of the level-three key adds, if it is one real
    // modifier of its own that nobody has in effect now.
    xcb_keycode_t key = keycode_of_keysym(keymap, XKB_KEY_ISO_Level3_Shift);
    XkbStateRef state = key != 0 ? state_for(keymap, server) : nullptr;
    if (!state) return levels;
    xkb_mod_mask_t before = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
    xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
    xkb_mod_mask_t added = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED) & ~before;
    constexpr xkb_mod_mask_t shift_lock_control = 0x07;
    // A power of two shares no bit with itself minus one: 0x80 & 0x7f is 0 and passes, 0x90 & 0x8f
    // is 0x80 and fails.
    if (added == 0 || added > 0xff || (added & (added - 1)) != 0 || (added & shift_lock_control) != 0 ||
        (effective & added) != 0)
        return levels;
    levels.level_three = static_cast<uint8_t>(added);
    levels.level_three_key = key;
    // Each level gains its counterpart two higher: 0b10 becomes 0b1010.
    levels.reachable |= levels.reachable << 2;
    return levels;
}

}  // namespace x11
