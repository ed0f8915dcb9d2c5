// Key events going out: a physical key pressed or released, or text typed.
#pragma once

#include <optional>
#include <string>

#include "input/platform_events.h"
#include "platform/x11/x11_desktop.h"

namespace x11 {

// Sends the press or release of keycode without flushing, or for a press with
// text, the keys that type the text (and arranges for spare keys bound on the
// way to be put back later), binding some for the text ahead too. Returns why
// the text could not be typed, if so.
platform::PostFailure send_key_action(Desktop& desktop, xcb_keycode_t keycode, bool down,
                                      const std::optional<std::u16string>& text, const std::u16string& ahead);

}  // namespace x11
