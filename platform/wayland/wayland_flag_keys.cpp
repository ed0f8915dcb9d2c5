#include "platform/wayland/wayland_flag_keys.h"

#include "platform/events.h"
#include "platform/pc_key_codes.h"

namespace wayland {

namespace {

struct FlagKey {
    uint64_t flag;
    xkb_keysym_t keysym;
    uint16_t virtual_key;  // the same key, for where a PC keyboard has it
};

constexpr FlagKey flag_keys[] = {
    {platform::flag_shift, XKB_KEY_Shift_L, 56},
    {platform::flag_control, XKB_KEY_Control_L, 59},
    {platform::flag_option, XKB_KEY_Alt_L, 58},
    {platform::flag_command, XKB_KEY_Super_L, 55},
};

xkb_keycode_t keycode_of(const KeyIndex& index, const FlagKey& key) {
    auto found = index.find(key.keysym);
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

xkb_keycode_t shift_keycode(const KeyIndex& index) { return keycode_of(index, flag_keys[0]); }

}  // namespace wayland
