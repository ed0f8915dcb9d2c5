// JPEG encoding of BGRA pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace image {

// The quality scale of the protocol, 0 < quality <= 1, on the encoder's 1..100.
int jpeg_quality_percent(double quality);

// Encodes width x height pixels (rows of stride bytes, blue, green, red and an
// ignored byte) as a baseline JPEG file with 4:2:0 chroma. Empty on failure.
std::vector<uint8_t> encode_jpeg(const uint8_t* pixels, int32_t width, int32_t height, size_t stride,
                                 double quality);

}  // namespace image
