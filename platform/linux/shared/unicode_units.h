// Code points and the UTF-16 units that events carry them in, as both real
// backends read and write them.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// One or two units; none for 0 and for what is no Unicode scalar value.
std::u16string utf16_of(char32_t code_point);

// The code points of the units in order. A surrogate without its other half
// stays as it is, a value that is no scalar value, for the caller to refuse
// or to leave out.
std::u32string code_points_of(std::u16string_view units);

bool is_surrogate(char32_t value);

// The UTF-8 bytes of code points that are scalar values.
std::string utf8_of(std::u32string_view code_points);

}  // namespace platform
