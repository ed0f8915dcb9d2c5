#include "platform/x11/x11_modifier_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <iterator>

#include "platform/events.h"
#include "platform/linux/shared/flag_keys.h"
#include "platform/x11/x11_connection.h"

namespace x11 {

namespace {

// Slot i of FlagKeys::held belongs to row i.
constexpr const std::array<platform::FlagKey, 4>& flag_key_table = platform::flag_keys;

// Releases first, so a change from one modifier to another never shows both.
void release_unwanted(xcb_connection_t* connection, FlagKeys& keys, uint64_t mask) {
    for (size_t i = 0; i < flag_key_table.size(); ++i) {
        // A mask of 0 wants nothing, so every occupied slot is released; release_flag_keys relies
        // on this.
        if ((mask & flag_key_table[i].flag) != 0 || keys.held[i] == 0) continue;
        send_key(connection, keys.held[i], false);
        keys.held[i] = 0;
    }
}

constexpr uint64_t all_flags =
    platform::flag_shift | platform::flag_control | platform::flag_option | platform::flag_command;

struct ModifierKeysyms {
    uint64_t flag;
    std::array<xkb_keysym_t, 4> keysyms;  // NoSymbol pads
};

// Either hand's keys count: a right Shift held by the user is a held Shift.
constexpr ModifierKeysyms modifier_keysyms[] = {
    {platform::flag_shift, {XKB_KEY_Shift_L, XKB_KEY_Shift_R}},
    {platform::flag_control, {XKB_KEY_Control_L, XKB_KEY_Control_R}},
    {platform::flag_option, {XKB_KEY_Alt_L, XKB_KEY_Alt_R, XKB_KEY_Meta_L, XKB_KEY_Meta_R}},
    {platform::flag_command, {XKB_KEY_Super_L, XKB_KEY_Super_R}},
};

// The flag whose modifier the key gives (by its first keysym), or 0.
uint64_t flag_of_key(xkb_keymap* keymap, xcb_keycode_t keycode) {
    const xkb_keysym_t* syms = nullptr;
    // Looks at the first layout's lowest level whatever group is in effect. A key without keysyms
    // there leaves syms unusable, hence the return before syms[0] is read.
    if (xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &syms) < 1) return 0;
    for (const ModifierKeysyms& row : modifier_keysyms) {
        if (std::find(row.keysyms.begin(), row.keysyms.end(), syms[0]) != row.keysyms.end()) return row.flag;
    }
    return 0;
}

bool is_flag_key(const FlagKeys& flag_keys, xcb_keycode_t keycode) {
    // Free slots hold 0, so keycode 0 would match one; real X keycodes start at 8.
    return std::find(flag_keys.held.begin(), flag_keys.held.end(), keycode) != flag_keys.held.end();
}

}  // namespace

bool FlagKeys::any_held() const {
    return std::any_of(held.begin(), held.end(), [](xcb_keycode_t code) { return code != 0; });
}

void hold_flag_keys(xcb_connection_t* connection, XtestKeyboard& keyboard, FlagKeys& keys, uint64_t mask) {
    release_unwanted(connection, keys, mask);
    for (size_t i = 0; i < flag_key_table.size(); ++i) {
        // An occupied slot is left alone: repeating a mask sends no second press.
        if ((mask & flag_key_table[i].flag) == 0 || keys.held[i] != 0) continue;
        xcb_keycode_t code = keycode_of_keysym(xtest_keymap(connection, keyboard), flag_key_table[i].keysym);
        // The slot stays 0, so a later call looks the key up again.
        if (code == 0) continue;
        send_key(connection, code, true);
        keys.held[i] = code;
    }
}

void release_flag_keys(xcb_connection_t* connection, FlagKeys& keys) { release_unwanted(connection, keys, 0); }

uint64_t flags_to_hold(xcb_connection_t* connection, XtestKeyboard& keyboard, const FlagKeys& flag_keys,
                       uint64_t requested, xcb_keycode_t event_key) {
    uint64_t mask = requested & all_flags;
    if (mask == 0) return 0;
    xkb_keymap* keymap = xtest_keymap(connection, keyboard);
    if (keymap == nullptr) return mask;
    // A release of Shift_L that carries the shift flag must not have the flag keys hold Shift
    // around it.
    if (event_key != 0) mask &= ~flag_of_key(keymap, event_key);
    if (mask == 0) return 0;

    Reply<xcb_query_keymap_reply_t> down(xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
    // Without the server's answer no modifier can be ruled out, so all that remain are held.
    if (!down) return mask;
    for (size_t byte = 0; byte < std::size(down->keys); ++byte) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((down->keys[byte] & (1u << bit)) == 0) continue;
            // The reply is a bitmap of 256 keys, lowest bit first: byte 6, bit 2 is keycode 50.
            auto keycode = static_cast<xcb_keycode_t>(byte * 8 + bit);
            // Our own flag keys are down too. Counting them would clear their flag from the mask,
            // and hold_flag_keys would then release a modifier that is still wanted.
            if (is_flag_key(flag_keys, keycode)) continue;
            mask &= ~flag_of_key(keymap, keycode);
        }
    }
    return mask;
}

}  // namespace x11
