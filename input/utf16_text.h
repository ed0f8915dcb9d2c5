// UTF-8 text as the UTF-16 units that key events carry, and how they are cut.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Strict: overlong forms, encoded surrogates, values above U+10FFFF and cut
// sequences are not UTF-8. Zero bytes are ordinary characters.
std::optional<std::u16string> utf8_to_utf16(const char* bytes, size_t length);

inline constexpr size_t chunk_limit = 16;

// The end of the chunk that starts at units[i]: at most 16 units, none of them
// TAB, LF or CR, and never ending between the two halves of a surrogate pair
// unless the text itself ends there.
size_t chunk_end(const std::u16string& units, size_t i);
