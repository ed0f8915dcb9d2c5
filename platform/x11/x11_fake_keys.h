// Key presses and releases as XTest input.
#pragma once

#include <xcb/xcb.h>

namespace x11 {

// Sent without flushing; the caller synchronises after its last event.
void send_key(xcb_connection_t* connection, xcb_keycode_t keycode, bool down);

}  // namespace x11
