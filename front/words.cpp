#include "front/words.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace front {

namespace {

// The base64 alphabet's values by byte, -1 for the others.
int32_t table[256];
bool ready = false;

void build_table() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int32_t& entry : table) entry = -1;
    for (int32_t v = 0; v < 64; ++v) table[static_cast<unsigned char>(alphabet[v])] = v;
    ready = true;
}

}  // namespace

int32_t read_int(const char* text) {
    // strtoll saturates on overflow, so clamping covers any run of digits.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double read_double(const char* text) {
    // strtod also takes hexadecimal, "inf" and "nan"; a coordinate is a decimal
    // number or nothing, and a NaN would travel through every comparison.
    const char* start = text;
    while (std::isspace(static_cast<unsigned char>(*start))) ++start;
    const char* digits = start + (*start == '+' || *start == '-');
    bool decimal = std::isdigit(static_cast<unsigned char>(digits[0])) ||
                   (digits[0] == '.' && std::isdigit(static_cast<unsigned char>(digits[1])));
    if (!decimal) return 0;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return 0;
    return std::strtod(start, nullptr);
}

std::optional<platform::Point> read_drag_point(const char* text) {
    platform::Point at;
    if (std::sscanf(text, "%lf,%lf", &at.x, &at.y) != 2) return std::nullopt;
    return at;
}

bool is_current_position(const char* text) { return text[0] == '-' && text[1] == '\0'; }

input::Button read_button(const char* word) { return input::button_named(word).value_or(input::Button::forward); }

input::WheelDeltas read_notch(const char* direction) {
    return input::notch_towards(direction).value_or(input::WheelDeltas{});
}

std::string base64_decode(const char* text) {
    if (!ready) build_table();
    size_t n = std::strlen(text);
    std::string bytes;
    bytes.reserve(n / 4 * 3 + 4);
    uint32_t accumulator = 0;
    int pending = 0;
    for (size_t i = 0; i < n; ++i) {
        int32_t v = table[static_cast<unsigned char>(text[i])];
        if (v < 0) continue;
        // Only the low 12 bits ever reach the output.
        accumulator = ((accumulator << 6) | static_cast<uint32_t>(v)) & 0xFFF;
        if (pending >= 2) {
            bytes.push_back(static_cast<char>((accumulator >> (pending - 2)) & 0xFF));
            pending -= 2;
        } else {
            pending += 6;
        }
    }
    return bytes;
}

}  // namespace front
