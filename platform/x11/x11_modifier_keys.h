// Event flags on X.
//
// An X event carries no modifiers of its own: clients read them from the keys
// that are down on the server. So, for an event whose flags ask for modifiers,
// the backend itself holds the left-hand modifier keys down (Shift_L,
// Control_L, Alt_L, Super_L for Command) just before the event, changes them
// when a later event asks for other flags, and lets go of them all when the
// command ends or the process does. These keys are held on behalf of flags
// only; a key that a command presses as a key in its own right is not theirs.
//
// Modifier keys that are down for some other reason than event flags, pressed
// as keys in their own right (keydown shift, by this process or an earlier
// one) or held by the user. The flags mechanism takes them as they are: it
// neither presses them a second time nor lets go of them at the end of the
// command, so a held Shift stays held until its own keyup.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdint>

#include "platform/x11/x11_keyboard.h"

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

// Sends the releases of every key held for flags, without flushing.
void release_flag_keys(xcb_connection_t* connection, FlagKeys& keys);

// The flags among requested that the flag keys must hold for an event. event_key
// is the key that the event itself presses or releases (0 for none): when it
// is a modifier key, its own modifier is its business, not the flags'. Asks the
// server which keys are down (one round trip) only when some modifier is
// requested.
uint64_t flags_to_hold(xcb_connection_t* connection, XtestKeyboard& keyboard, const FlagKeys& flag_keys,
                       uint64_t requested, xcb_keycode_t event_key);

}  // namespace x11
