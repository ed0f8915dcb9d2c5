// Typing text on the virtual keyboard: each character on the key of the
// layout that gives it (with Shift where its level needs it), else on a key of
// our own bound to it; Tab and line breaks on their keys.
#pragma once

#include <string_view>

#include "platform/wayland/wayland_keyboard.h"

namespace wayland {

// Types text (code points). Keys for every character that the layout lacks
// come first, in one new keymap for each slice of 256 characters; then each
// character of the slice is pressed and released in order. A CR LF pair is
// one Return, as a lone CR or LF is. Fails before any key when some character
// has no keysym (a lone surrogate, a value past U+10FFFF); the compositor has
// handled every key when it returns. A new keymap for the first slice also
// binds keys for the characters of ahead (text that will be typed next).
platform::PostFailure type_text(Connection& connection, KeyboardDevice& keyboard, std::u32string_view text,
                                std::u32string_view ahead = {});

}  // namespace wayland
