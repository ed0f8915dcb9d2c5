// Unicode text as key events, whatever the keyboard layout: UTF-8 read as the
// UTF-16 units that key events carry, cut into chunks, and typed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "input/events.h"

namespace input {

// Strict: overlong forms, encoded surrogates, values above U+10FFFF and cut
// sequences are not UTF-8. Zero bytes are ordinary characters.
std::optional<std::u16string> utf8_to_utf16(const char* bytes, size_t length);

inline constexpr size_t chunk_limit = 16;

// The end of the chunk that starts at units[i]: at most 16 units, none of them
// TAB, LF or CR, and never ending between the two halves of a surrogate pair
// unless the text itself ends there.
size_t chunk_end(const std::u16string& units, size_t i);

// Tab and line breaks as presses of the real keys, everything else as key
// events carrying up to 16 UTF-16 units each. Fails at the first event that
// the desktop does not take. progress counts characters (code points), told
// after each key event or piece.
[[nodiscard]] Failure type_text(const std::u16string& units, const Progress& progress = {});

}  // namespace input
