#include "front/mcp/agent_space.h"

#include <cmath>

namespace {

// Rounded down also below zero (a pointer on a monitor left of the main one).
int64_t floor_divide(int64_t numerator, int64_t denominator) {
    int64_t quotient = numerator / denominator;
    return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? quotient - 1 : quotient;
}

// The other side at this one's length, to the nearest pixel.
int64_t keeping_aspect(int64_t side, int64_t full_side, int64_t full_other) {
    return (2 * side * full_other + full_side) / (2 * full_side);
}

// Pixel p of an axis of from pixels, on one of to pixels, the last pixels of
// both matched: p * (to - 1) / (from - 1), rounded half up in whole numbers.
int32_t spread(int32_t p, int32_t from, int32_t to) {
    if (from < 2) return 0;
    int64_t numerator = int64_t{p} * (to - 1);
    int64_t denominator = from - 1;
    return static_cast<int32_t>(floor_divide(2 * numerator + denominator, 2 * denominator));
}

}  // namespace

PixelSize fit_within(PixelSize full, const ImageLimits& limits) {
    int64_t width = full.width;
    int64_t height = full.height;
    if (width <= 0 || height <= 0) return {0, 0};
    if (width > limits.max_width) {
        width = limits.max_width;
        height = keeping_aspect(width, full.width, full.height);
    }
    if (height > limits.max_height) {
        height = limits.max_height;
        width = keeping_aspect(height, full.height, full.width);
    }
    if (width * height > limits.max_pixels) {
        // From just above the real root down, whatever the rounding of sqrt.
        width = static_cast<int64_t>(std::sqrt(static_cast<double>(limits.max_pixels) * full.width / full.height)) + 1;
        height = keeping_aspect(width, full.width, full.height);
        while (width > 1 && width * height > limits.max_pixels) {
            --width;
            height = keeping_aspect(width, full.width, full.height);
        }
    }
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

int32_t agent_to_screen(int32_t a, int32_t agent_extent, int32_t screen_extent) {
    return spread(a, agent_extent, screen_extent);
}

int32_t screen_to_agent(int32_t s, int32_t screen_extent, int32_t agent_extent) {
    return spread(s, screen_extent, agent_extent);
}
