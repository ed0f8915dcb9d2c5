/*
 * Matches flags with keys in both directions through one lookup, keycode_of, so that pressing a
 * flag's key and recognising it agree for the same index.
 */
#include "platform/wayland/wayland_flag_keys.h"

#include "platform/linux/shared/flag_keys.h"
#include "platform/linux/shared/pc_key_codes.h"

namespace wayland {

namespace {

using platform::FlagKey;
using platform::flag_keys;

xkb_keycode_t keycode_of(const KeyIndex& index, const FlagKey& key) {
    auto found = index.find(key.keysym);
    // An entry that needs Shift is passed over: its key pressed alone would give another keysym.
    if (found != index.end() && !found->second.shift) return found->second.keycode;
    return platform::keycode_for_virtual_key(key.virtual_key);
}

}  // namespace

std::vector<xkb_keycode_t> flag_keycodes(const KeyIndex& index, uint64_t mask) {
    std::vector<xkb_keycode_t> keycodes;
    for (const FlagKey& key : flag_keys)
        if ((mask & key.flag) != 0) keycodes.push_back(keycode_of(index, key));
    return keycodes;
}

uint64_t flags_of_keycode(const KeyIndex& index, xkb_keycode_t keycode) {
    uint64_t flags = 0;
    for (const FlagKey& key : flag_keys)
        if (keycode_of(index, key) == keycode) flags |= key.flag;
    return flags;
}

// Relies on Shift being the first entry of flag_keys.
xkb_keycode_t shift_keycode(const KeyIndex& index) { return keycode_of(index, flag_keys[0]); }

}  // namespace wayland
