// The pointer on X: XTest motions, button presses and releases, and wheel
// clicks.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

#include "platform/linux/shared/mouse_buttons.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_event.h"

namespace x11 {

// The X button of a mouse event: left and right events by their type, other
// buttons by number (middle 2 -> X 2, back 3 -> X 8, 4 -> X 9); 0 for moves,
// which work no button. None for a button that X has no counterpart for here.
std::optional<uint8_t> x_button_for(platform::MouseEventType type, int32_t button);

// A move is a motion to the point (global coordinates, of the main monitor
// that the display size came from), always, onto the connection's screen
// from another one. A press or a release first puts the pointer at the
// event's point, with a motion only when it is elsewhere (a click must not
// show one), then works the button. Sent, not flushed.
void send_pointer(Desktop& desktop, const PointerAction& action);

// Whether the pointer is on the desktop connection's screen: always on a
// display of one screen, where nothing is asked.
bool pointer_on_our_screen(Desktop& desktop);

// The release of an X button where the pointer is. Sent, not flushed.
void release_button(xcb_connection_t* connection, uint8_t button);

// Vertical up/down are X buttons 4/5, horizontal left/right buttons 6/7; each
// non-zero delta is one click (press and release) where the pointer is. Sent,
// not flushed.
void send_wheel(xcb_connection_t* connection, const WheelAction& action);

}  // namespace x11
