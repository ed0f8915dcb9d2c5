#include "platform/linux/shared/unicode_units.h"

#include <cstdint>

namespace platform {

namespace {

bool is_high(char32_t unit) { return (unit & 0xFFFFFC00) == 0xD800; }
bool is_low(char32_t unit) { return (unit & 0xFFFFFC00) == 0xDC00; }

}  // namespace

bool is_surrogate(char32_t value) { return is_high(value) || is_low(value); }

std::u16string utf16_of(char32_t code_point) {
    if (code_point == 0 || code_point > 0x10FFFF || is_surrogate(code_point)) return {};
    if (code_point < 0x10000) return std::u16string(1, static_cast<char16_t>(code_point));
    char32_t offset = code_point - 0x10000;
    return {static_cast<char16_t>(0xD800 + (offset >> 10)), static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
}

std::u32string code_points_of(std::u16string_view units) {
    std::u32string code_points;
    code_points.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t unit = units[i];
        if (is_high(unit) && i + 1 < units.size() && is_low(units[i + 1])) {
            code_points.push_back(0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(units[i + 1]) - 0xDC00));
            ++i;
        } else {
            code_points.push_back(unit);
        }
    }
    return code_points;
}

std::string utf8_of(std::u32string_view code_points) {
    std::string out;
    for (char32_t c : code_points) {
        auto value = static_cast<uint32_t>(c);
        if (value < 0x80) {
            out += static_cast<char>(value);
        } else if (value < 0x800) {
            out += static_cast<char>(0xC0 | (value >> 6));
            out += static_cast<char>(0x80 | (value & 0x3F));
        } else if (value < 0x10000) {
            out += static_cast<char>(0xE0 | (value >> 12));
            out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (value & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (value >> 18));
            out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (value & 0x3F));
        }
    }
    return out;
}

}  // namespace platform
