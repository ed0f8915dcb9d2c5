// High-quality resampling of BGRA pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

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

// A rectangle of pixels.
struct PixelBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The halved pictures that a strong reduction passes through, kept between
// two resamplings of the same source so that a change can be carried through
// them in part.
struct ResampleSteps {
    struct Step {
        std::unique_ptr<uint8_t[]> pixels;
        int32_t width = 0;
        int32_t height = 0;
    };
    std::vector<Step> halved;
};

// resample_bgra, keeping the halved pictures in steps for resample_bgra_changed.
bool resample_bgra(const SourcePixels& source, const TargetPixels& target, ResampleSteps& steps);

// After the boxes of source changed, brings target (and steps) up to date by
// resampling only the part of target that those source pixels reach, the
// filter's reach included: the result is the same, pixel for pixel, as
// resample_bgra of the whole. target and steps must hold resample_bgra(source,
// target, steps) of the source as it was before, at the same sizes. The boxes
// of target written are added to touched. False when either picture cannot
// be used or steps do not fit them; target is then only partly updated.
bool resample_bgra_changed(const SourcePixels& source, const TargetPixels& target, std::span<const PixelBox> changed,
                           ResampleSteps& steps, std::vector<PixelBox>& touched);

}  // namespace image
