#include "input/arguments.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>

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
