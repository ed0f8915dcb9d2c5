// Event flags on X.
//
// An X event carries no modifiers of its own: clients read them from the keys
// that are down on the server. So, for an event whose flags ask for modifiers,
// the backend itself holds the left-hand modifier keys down (Shift_L,
// Control_L, Alt_L, Super_L for Command) just before the event, changes them
// when a later event asks for other flags, and lets go of them all when the
// command ends or the process does. These keys are held on behalf of flags
// only; a key that a command presses as a key in its own right is not theirs.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdint>

#include "platform/x11/x11_xtest_keyboard.h"

namespace x11 {

// The modifier keys held down for flags, one slot per flag bit.
struct FlagKeys {
    // X keycode held for each modifier, 0 when that one is not held. The
    // keycode is kept, so the release matches the press even if the keymap
    // changes in between.
    std::array<xcb_keycode_t, 4> held{};

    bool any_held() const;
};

// Sends, through XTest and without flushing, the releases and presses that
// leave exactly the modifiers of mask held for flags (the four flag bits of the
// event services; other bits are ignored). Keys are looked up in the keymap of
// the keyboard that the events go through, only when one has to be pressed; a
// modifier that keymap has no key for is not held.
void hold_flag_keys(xcb_connection_t* connection, XtestKeyboard& keyboard, FlagKeys& keys, uint64_t mask);

// The lowest keycode whose first-level keysym in the first layout is keysym, or 0.
xcb_keycode_t keycode_of_keysym(xkb_keymap* keymap, xkb_keysym_t keysym);

// Sends the releases of every key held for flags, without flushing.
void release_flag_keys(xcb_connection_t* connection, FlagKeys& keys);

}  // namespace x11
