// Key events going out: a physical key pressed or released, text typed, and
// for keys named by their keysym, which key a press or release goes out on.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <optional>
#include <string>

#include "platform/events.h"
#include "platform/x11/x11_desktop.h"

namespace x11 {

// Sends the press or release of keycode without flushing, or for a press with
// text, the keys that type the text (and arranges for spare keys bound on the
// way to be put back later), binding some for the text ahead too. Returns why
// the text could not be typed, if so.
platform::PostFailure send_key_action(Desktop& desktop, xcb_keycode_t keycode, bool down,
                                      const std::optional<std::u16string>& text, const std::u16string& ahead);

// For a press: the key of the layout that gives keysym in the present state,
// with no modifier or with Shift, else a spare key bound to it on the level
// that the combination's own Shift (shift_asked) or its absence reaches
// (waiting, as typed text does, for one to be free and for clients to have the
// binding), which stays bound while it is down. For a release: the spare key that holds
// keysym down, else the key of the layout, else none (nothing of it is down).
// key's keycode is 0 when there is nothing to send; its shift says that the
// level needs Shift, which the flag keys hold. Returns why no key could be had.
platform::PostFailure keysym_key(Desktop& desktop, xkb_keysym_t keysym, bool down, bool shift_asked, KeyChoice& key);

// The release of keycode goes out: if it is a spare key held down for a
// keysym, it may be put back once the typing is quiet.
void note_let_go(SpareKeys& spare, xcb_keycode_t keycode);

}  // namespace x11
