#include "platform/wayland/wayland_flag_keys.h"

#include "platform/events.h"

namespace wayland {

namespace {

struct FlagKey {
    uint64_t flag;
    xkb_keysym_t keysym;
    xkb_keycode_t pc_keycode;  // evdev KEY_LEFT... + 8
};

constexpr FlagKey flag_keys[] = {
    {platform::flag_shift, XKB_KEY_Shift_L, 50},
    {platform::flag_control, XKB_KEY_Control_L, 37},
    {platform::flag_option, XKB_KEY_Alt_L, 64},
    {platform::flag_command, XKB_KEY_Super_L, 133},
};

xkb_keycode_t keycode_of(const KeyIndex& index, const FlagKey& key) {
    auto found = index.find(key.keysym);
    return found != index.end() && !found->second.shift ? found->second.keycode : key.pc_keycode;
}

}  // namespace

std::vector<xkb_keycode_t> flag_keycodes(const KeyIndex& index, uint64_t mask) {
    std::vector<xkb_keycode_t> keycodes;
    for (const FlagKey& key : flag_keys)
        if ((mask & key.flag) != 0) keycodes.push_back(keycode_of(index, key));
    return keycodes;
}

xkb_keycode_t shift_keycode(const KeyIndex& index) { return keycode_of(index, flag_keys[0]); }

}  // namespace wayland
