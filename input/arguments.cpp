#include "input/arguments.h"

#include <cstdlib>
#include <limits>

int32_t read_int(const char* text) {
    // strtoll saturates on overflow, so clamping covers any run of digits.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double read_double(const char* text) { return std::strtod(text, nullptr); }

bool is_current_position(const char* text) { return text[0] == '-' && text[1] == '\0'; }
