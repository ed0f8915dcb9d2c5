#include "platform/x11/x11_modifier_keys.h"

#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

#include "input/platform_events.h"

namespace x11 {

namespace {

struct FlagKey {
    uint64_t flag;
    xkb_keysym_t keysym;
};

// Slot i of FlagKeys::held belongs to row i.
constexpr std::array<FlagKey, 4> flag_key_table{{
    {platform::flag_shift, XKB_KEY_Shift_L},
    {platform::flag_control, XKB_KEY_Control_L},
    {platform::flag_option, XKB_KEY_Alt_L},
    {platform::flag_command, XKB_KEY_Super_L},
}};

void send_key(xcb_connection_t* connection, uint8_t type, xcb_keycode_t keycode) {
    xcb_test_fake_input(connection, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// Releases first, so a change from one modifier to another never shows both.
void release_unwanted(xcb_connection_t* connection, FlagKeys& keys, uint64_t mask) {
    for (size_t i = 0; i < flag_key_table.size(); ++i) {
        if ((mask & flag_key_table[i].flag) != 0 || keys.held[i] == 0) continue;
        send_key(connection, XCB_KEY_RELEASE, keys.held[i]);
        keys.held[i] = 0;
    }
}

}  // namespace

xcb_keycode_t keycode_of_keysym(xkb_keymap* keymap, xkb_keysym_t keysym) {
    if (keymap == nullptr) return 0;
    xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= last; ++code) {
        const xkb_keysym_t* syms = nullptr;
        int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        const xkb_keysym_t* end = syms + std::max(count, 0);
        if (std::find(syms, end, keysym) != end) return static_cast<xcb_keycode_t>(code);
    }
    return 0;
}

bool FlagKeys::any_held() const {
    return std::any_of(held.begin(), held.end(), [](xcb_keycode_t code) { return code != 0; });
}

void hold_flag_keys(xcb_connection_t* connection, XtestKeyboard& keyboard, FlagKeys& keys, uint64_t mask) {
    release_unwanted(connection, keys, mask);
    for (size_t i = 0; i < flag_key_table.size(); ++i) {
        if ((mask & flag_key_table[i].flag) == 0 || keys.held[i] != 0) continue;
        xcb_keycode_t code = keycode_of_keysym(xtest_keymap(connection, keyboard), flag_key_table[i].keysym);
        if (code == 0) continue;
        send_key(connection, XCB_KEY_PRESS, code);
        keys.held[i] = code;
    }
}

void release_flag_keys(xcb_connection_t* connection, FlagKeys& keys) { release_unwanted(connection, keys, 0); }

}  // namespace x11
