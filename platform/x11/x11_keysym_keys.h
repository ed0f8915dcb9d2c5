// Keys named by their keysym: which key a press or release of one goes out on.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include "input/platform_events.h"
#include "platform/x11/x11_desktop.h"

namespace x11 {

struct KeysymKey {
    xcb_keycode_t keycode = 0;  // 0: nothing to send
    bool shift = false;         // the level needs Shift, which the flag keys hold
};

// For a press: the key of the layout that gives keysym in the present state,
// with no modifier or with Shift, else a spare key bound to it on the level
// that the combination's own Shift (shift_asked) or its absence reaches
// (waiting, as typed text does, for one to be free and for clients to have the
// binding), which stays bound while it is down. For a release: the spare key that holds
// keysym down, else the key of the layout, else none (nothing of it is down).
// Returns why no key could be had.
platform::PostFailure keysym_key(Desktop& desktop, xkb_keysym_t keysym, bool down, bool shift_asked, KeysymKey& key);

// The release of keycode goes out: if it is a spare key held down for a
// keysym, it may be put back once the typing is quiet.
void note_let_go(SpareKeys& spare, xcb_keycode_t keycode);

}  // namespace x11
