// Modifier keys that are down for some other reason than event flags: pressed
// as keys in their own right (keydown shift, by this process or an earlier
// one) or held by the user. The flags mechanism takes them as they are: it
// neither presses them a second time nor lets go of them at the end of the
// command, so a held Shift stays held until its own keyup.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

#include "platform/x11/x11_modifier_keys.h"
#include "platform/x11/x11_xtest_keyboard.h"

namespace x11 {

// The flags among requested that the flag keys must hold for an event. event_key
// is the key that the event itself presses or releases (0 for none): when it
// is a modifier key, its own modifier is its business, not the flags'. Asks the
// server which keys are down (one round trip) only when some modifier is
// requested.
uint64_t flags_to_hold(xcb_connection_t* connection, XtestKeyboard& keyboard, const FlagKeys& flag_keys,
                       uint64_t requested, xcb_keycode_t event_key);

}  // namespace x11
