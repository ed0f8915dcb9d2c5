// The desktop's spare keys: where they are bound, and putting them back at
// the first quiet moment while the process runs, and always before it ends.
#pragma once

#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_spare_key_claims.h"
#include "platform/x11/x11_spare_keys.h"

namespace x11 {

// The keyboard of the desktop whose keymap the spare keys change.
SpareKeyboard spare_keyboard(Desktop& desktop);

// From any thread: the spare keys of the desktop connection are put back once
// due has passed without a newer press (a later press moves the time on).
void restore_spare_keys_when_quiet(SteadyTime due);

// For the end of the process, on the desktop under its lock: releases the
// spare keys held down (their binding goes with it), waits until the focused
// client has handled the last press (its answer to a ping, or for one that
// takes none the rebind guard), as that key may still be on its way to it,
// then puts the keymap back.
void restore_spare_keys_now(Desktop& desktop);

}  // namespace x11
