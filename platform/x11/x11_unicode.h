// Code points and the UTF-16 units that the event services carry them in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace x11 {

// One or two units; none for 0 and for what is no Unicode scalar value.
std::u16string utf16_of(uint32_t code_point);

// The code points of the units in order. A surrogate without its other half
// stands for nothing that can be typed and is left out.
std::vector<uint32_t> code_points_of(const std::u16string& units);

}  // namespace x11
