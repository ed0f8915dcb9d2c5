/*
 * Encodes each three bytes as four characters, then a remainder of one or two bytes into a last
 * group that keeps its padding.
 */
#include "image/base64_encode.h"

namespace image {

std::string base64_encode(const uint8_t* bytes, size_t length) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Sized for whole groups, 4 bytes giving 8 characters, and prefilled with the padding that the
    // tail does not overwrite.
    std::string text((length + 2) / 3 * 4, '=');
    char* out = text.data();
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 63];
        *out++ = alphabet[(group >> 6) & 63];
        *out++ = alphabet[group & 63];
    }
    if (size_t rest = length - i; rest > 0) {
        // Absent bytes count as zero bits: the single byte 65 gives indices 16 and 16, hence
        // "QQ==".
        uint32_t group = uint32_t{bytes[i]} << 16 | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0u);
        out[0] = alphabet[group >> 18];
        out[1] = alphabet[(group >> 12) & 63];
        if (rest == 2) out[2] = alphabet[(group >> 6) & 63];
    }
    return text;
}

}  // namespace image
