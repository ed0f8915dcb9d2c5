// Text as key presses, whatever the keyboard layout.
#pragma once

#include <xcb/xcb.h>

#include <string>

#include "platform/x11/x11_modifier_keys.h"
#include "platform/x11/x11_spare_keys.h"
#include "platform/x11/x11_xtest_keyboard.h"

namespace x11 {

// Sends, in order, the presses and releases that type the characters of units
// into the focused window: a character that some key types in the present
// state, with no modifier or with Shift, goes out on that key (Shift held by
// the flag keys where it is needed); any other on a spare key bound to it.
// The keys are sent without a final flush. Characters that X has no keysym for
// (Unicode noncharacters) cannot be typed and are left out.
void type_characters(xcb_connection_t* connection, XtestKeyboard& keyboard, FlagKeys& flag_keys, SpareKeys& spare,
                     const std::u16string& units);

}  // namespace x11
