/*
 * Copies an error message into a caller's buffer of fixed size, replacing a missing or badly
 * encoded text with a fallback. The overload for C strings goes through the one for optional
 * strings, so both apply the same checks.
 */
#include "capture/set_error.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/messages.h"

namespace capture {

namespace {

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool is_utf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t code = lead;
        if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07u;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0Fu;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1Fu;
        } else if (lead >= 0x80) {
            return false;
        }
        // The lead byte and its followers must all fit: a two-byte lead as the last byte gives 1
        // <= 1 and is refused before text[i + 1] is read.
        if (text.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3Fu);
        }
        static constexpr uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        // Indexed by the number of following bytes. E0 80 80 decodes to 0, below 0x800, so this
        // overlong form is refused.
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

void set_error(char* buffer, size_t size, const std::optional<std::string>& text) {
    if (buffer == nullptr || size == 0) return;
    const char* chosen = text && is_utf8(*text) ? text->c_str() : messages::unknown_error.french;
    // One byte stays reserved for the terminator: a size of 300 leaves at most 299 bytes of text.
    size_t length = std::min(std::strlen(chosen), size - 1);
    std::memcpy(buffer, chosen, length);
    buffer[length] = '\0';
}

void set_error(char* buffer, size_t size, const char* text) {
    set_error(buffer, size, text ? std::optional<std::string>(text) : std::nullopt);
}

}  // namespace capture
