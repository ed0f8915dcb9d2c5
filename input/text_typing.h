// type: Unicode text as key events, whatever the keyboard layout.
#pragma once

#include <string>

#include "input/event_source.h"

// Tab and line breaks as presses of the real keys, everything else as key
// events carrying up to 16 UTF-16 units each. Fails at the first event that
// the desktop does not take.
[[nodiscard]] InputFailure type_text(const std::u16string& units);
