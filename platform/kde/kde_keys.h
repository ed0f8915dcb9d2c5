// Keys on kwin: every key goes out as a key of the compositor's keymap (its
// evdev code), so kwin reads it as the user's layout has it. The modifiers of
// event flags are modifier keys held down; a keysym or character that a key
// gives at its second level goes out with Shift. Text that no key of the
// first group gives with or without Shift goes through the clipboard
// (kde_clipboard.h); every character is checked before anything is sent.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/events.h"
#include "platform/kde/kde_desktop.h"

namespace kde {

// The modifier keys of the flags (Shift, Control, Option as Alt, Command as
// Super) down as asked: those no longer wanted up, the others down.
platform::PostFailure hold_flags(Desktop& desktop, uint64_t mask);

// A key in its own right by its evdev code, noted for the command's end.
platform::PostFailure press_code(Desktop& desktop, uint32_t code, bool down);

// The key that gives the keysym (with Shift where its level needs it, unless
// the flags hold Shift already); a failure, posting nothing, where no key of
// the layout gives it.
platform::PostFailure press_keysym(Desktop& desktop, xkb_keysym_t keysym, bool down);

// Types text (no modifier held by flags): keys for what the layout has, the
// clipboard for the rest. A failure, before anything is sent, for a
// character that cannot be typed.
platform::PostFailure type_text(Desktop& desktop, std::u32string_view text);

// Lets go of every key and button that presses holds, the last pressed first.
platform::PostFailure let_go_of(Desktop& desktop, std::vector<Press>& presses);

}  // namespace kde
