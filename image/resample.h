// High-quality resampling of BGRA pictures.
#pragma once

#include <cstddef>
#include <cstdint>

namespace image {

// Pixels are blue, green, red and an ignored byte; stride is the bytes per
// row, a multiple of 4.
struct SourcePixels {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;
};
struct TargetPixels {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;
};

// Stretches the whole of source over the whole of target, aspect ratio not
// kept. False when either picture cannot be used.
bool resample_bgra(const SourcePixels& source, const TargetPixels& target);

}  // namespace image
