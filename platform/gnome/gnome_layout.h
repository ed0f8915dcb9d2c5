// The keyboard layout that GNOME's compositor has now, read as any Wayland
// client reads it (wl_keyboard.keymap), and followed as the compositor
// announces each new one: what decides which keys a combination presses and
// which characters may go out as keysyms (the compositor drops, without an
// error, a keysym that its layout lacks).
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/shared/xkb_refs.h"
#include "platform/wayland/wayland_connection.h"

namespace gnome {

struct Layout {
    wayland::Owned<wl_keyboard> keyboard;
    platform::XkbContextRef context;
    platform::XkbKeymapRef keymap;  // null until the compositor sent one
    std::string text;
    uint64_t changes = 0;  // bumped for each keymap other than the last
};

// Listens to the seat's keyboard and waits for its first keymap. False, with
// a French message in why, when the seat has no keyboard or the connection broke.
bool follow_layout(wayland::Connection& connection, Layout& layout, std::string& why);

// Whether some key of the layout's first group gives keysym, at any level
// (the compositor presses Shift or AltGr for it).
bool layout_has(const Layout& layout, xkb_keysym_t keysym);

// The evdev code of the lowest key of the first group that gives keysym at
// its first two levels; 0 when none does.
uint32_t key_giving(const Layout& layout, xkb_keysym_t keysym);

// What the key (xkbcommon's keycode, the evdev code + 8) types with no
// modifier held, in the first group.
std::u32string key_characters(const Layout& layout, xkb_keycode_t keycode);

}  // namespace gnome
