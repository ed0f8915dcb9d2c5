/*
 * Decodes base64 leniently through a lookup table built on first use: characters outside the
 * alphabet, padding and line breaks included, are skipped.
 */
#include "input/base64_decode.h"

#include <cstdint>
#include <cstring>

namespace {

int32_t table[256];
bool ready = false;

void build_table() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int32_t& entry : table) entry = -1;
    for (int32_t v = 0; v < 64; ++v) table[static_cast<unsigned char>(alphabet[v])] = v;
    ready = true;
}

}  // namespace

std::string base64_decode(const char* text) {
    if (!ready) build_table();
    size_t n = std::strlen(text);
    std::string bytes;
    bytes.reserve(n / 4 * 3 + 4);
    uint32_t accumulator = 0;
    // Bits received but not yet written out: 0, 6, 4, 2, then 0 again over each four characters.
    int pending = 0;
    for (size_t i = 0; i < n; ++i) {
        int32_t v = table[static_cast<unsigned char>(text[i])];
        if (v < 0) continue;
        // Only the low 12 bits ever reach the output.
        accumulator = ((accumulator << 6) | static_cast<uint32_t>(v)) & 0xFFF;
        if (pending >= 2) {
            // For "QQ==", the second Q makes the accumulator 1040 with 6 bits pending; shifted
            // right by 4 it yields 65, and the 4 bits left over are never written.
            bytes.push_back(static_cast<char>((accumulator >> (pending - 2)) & 0xFF));
            pending -= 2;
        } else {
            pending += 6;
        }
    }
    return bytes;
}
