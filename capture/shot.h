// Screenshots: the sizes and quality a shot may ask for.
#pragma once

#include <cstdint>

// Sizes a shot may ask for, inclusive.
inline constexpr int32_t shot_size_min = 16;
inline constexpr int32_t shot_size_max = 8192;

// The quality a request asked for when 0 < quality <= 1, else 0.75.
double shot_quality(double requested);
