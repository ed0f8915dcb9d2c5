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
// spare keys held down (their binding goes with it), waits out the
// delay after the last press, as its key may still be on its way to a client,
// then puts the keymap back.
void restore_spare_keys_now(Desktop& desktop);

}  // namespace x11
