// How every capture message reaches the caller's buffer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace capture {

// Writes text into buffer, cut to size - 1 bytes and NUL-terminated; "erreur"
// when the text is missing or is not UTF-8. Nothing without a buffer.
void set_error(char* buffer, size_t size, const char* text);
void set_error(char* buffer, size_t size, const std::optional<std::string>& text);

}  // namespace capture
