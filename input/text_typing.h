// type: Unicode text as key events, whatever the keyboard layout.
#pragma once

#include <string>

// Tab and line breaks as presses of the real keys, everything else as key
// events carrying up to 16 UTF-16 units each. Throws input_failure at an event
// that the desktop does not take.
void type_text(const std::u16string& units);
