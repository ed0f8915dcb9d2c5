/*
 * Converts between code points and UTF-16 units in both directions, where a pair is a high half
 * from D800 to DBFF followed by a low half from DC00 to DFFF.
 */
#include "platform/x11/x11_unicode.h"

namespace x11 {

namespace {

bool is_high(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
bool is_low(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }

}  // namespace

std::u16string utf16_of(uint32_t code_point) {
    if (code_point == 0 || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return {};
    if (code_point < 0x10000) return std::u16string(1, static_cast<char16_t>(code_point));
    uint32_t offset = code_point - 0x10000;
    // The offset has at most 20 bits, ten for each half: U+1F600 has offset 0xF600 and gives
    // 0xD83D, 0xDE00.
    return {static_cast<char16_t>(0xD800 + (offset >> 10)), static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
}

std::vector<uint32_t> code_points_of(const std::u16string& units) {
    std::vector<uint32_t> code_points;
    code_points.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t unit = units[i];
        // The length is tested before the next unit is read, so a high half at the very end is
        // dropped.
        if (is_high(unit) && i + 1 < units.size() && is_low(units[i + 1])) {
            code_points.push_back(0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                                  (static_cast<uint32_t>(units[i + 1]) - 0xDC00));
            ++i;
        } else if (!is_high(unit) && !is_low(unit)) {
            code_points.push_back(unit);
        }
    }
    return code_points;
}

}  // namespace x11
