#include "image/resample.h"

#include <pixman.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

namespace image {

namespace {

static_assert(std::endian::native == std::endian::little, "x8r8g8b8 is read as blue, green, red in memory");

struct PixmanImageDeleter {
    void operator()(pixman_image_t* picture) const noexcept { pixman_image_unref(picture); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

// x8r8g8b8 on a little-endian machine is blue, green, red, ignored in memory.
// Pixman takes bits it may write; a source is only ever read.
PixmanImage wrap(uint8_t* pixels, int32_t width, int32_t height, size_t stride) {
    return PixmanImage(pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, reinterpret_cast<uint32_t*>(pixels),
                                                static_cast<int>(stride)));
}

template <typename View>
bool usable(const View& view) {
    return view.pixels != nullptr && view.width > 0 && view.height > 0 && view.stride % 4 == 0 &&
           view.stride >= static_cast<size_t>(view.width) * 4;
}

// One bilinear pass that stretches all of source over all of target, writing
// only the given boxes of target. Each target pixel is sampled at the same
// place whichever box it is written in, so a box holds exactly what a pass
// over the whole target would put there.
bool bilinear_pass(const SourcePixels& source, const TargetPixels& target, std::span<const PixelBox> boxes) {
    PixmanImage from = wrap(const_cast<uint8_t*>(source.pixels), source.width, source.height, source.stride);
    PixmanImage to = wrap(target.pixels, target.width, target.height, target.stride);
    if (!from || !to) return false;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform,
                                pixman_double_to_fixed(static_cast<double>(source.width) / target.width),
                                pixman_double_to_fixed(static_cast<double>(source.height) / target.height));
    pixman_image_set_transform(from.get(), &transform);
    // Pixels beyond the edge repeat the edge, so borders keep their colour.
    pixman_image_set_repeat(from.get(), PIXMAN_REPEAT_PAD);
    if (!pixman_image_set_filter(from.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0)) return false;
    for (const PixelBox& box : boxes)
        pixman_image_composite32(PIXMAN_OP_SRC, from.get(), nullptr, to.get(), box.x, box.y, 0, 0, box.x, box.y,
                                 box.width, box.height);
    return true;
}

PixelBox whole(int32_t width, int32_t height) { return {0, 0, width, height}; }

// Bilinear reads the 2 x 2 source pixels around each target pixel's centre,
// so up to a reduction of 2 every source pixel still counts. Beyond that it
// would skip pixels (thin strokes vanish, moire), so stronger reductions first
// halve the picture, as often as needed: at exactly 2 the bilinear sample
// falls between four pixels and is their average, a box filter at bilinear's
// speed (pixman's own box convolution costs ten times as much).
bool needs_halving(const SourcePixels& current, const TargetPixels& target) {
    return current.width > 2 * target.width || current.height > 2 * target.height;
}

int32_t halved_extent(int32_t current, int32_t target) { return current > 2 * target ? current / 2 : current; }

SourcePixels halved_view(const ResampleSteps::Step& step) {
    return {step.pixels.get(), step.width, step.height, static_cast<size_t>(step.width) * 4};
}

TargetPixels halved_target(ResampleSteps::Step& step) {
    return {step.pixels.get(), step.width, step.height, static_cast<size_t>(step.width) * 4};
}

// The target pixels [first, end) of a pass from source_extent to
// target_extent that can read a source pixel in [from, to): a target pixel
// x samples around (x + 0.5) * source / target - 0.5 and reads the pixel
// below and the one above that. One pixel more on each side covers the
// rounding of pixman's fixed-point steps.
std::pair<int32_t, int32_t> reach(int32_t from, int32_t to, int32_t source_extent, int32_t target_extent) {
    double scale = static_cast<double>(target_extent) / source_extent;
    auto first = static_cast<int32_t>(std::floor((from - 0.5) * scale - 0.5)) - 1;
    auto end = static_cast<int32_t>(std::ceil((to + 0.5) * scale - 0.5)) + 1;
    return {std::max(first, 0), std::min(end, target_extent)};
}

// The boxes of a pass's target that the changed boxes of its source reach.
std::vector<PixelBox> reached_boxes(std::span<const PixelBox> changed, const SourcePixels& source,
                                    const TargetPixels& target) {
    std::vector<PixelBox> reached;
    reached.reserve(changed.size());
    for (const PixelBox& box : changed) {
        int32_t x0 = std::max(box.x, 0), y0 = std::max(box.y, 0);
        int32_t x1 = std::min(box.x + box.width, source.width), y1 = std::min(box.y + box.height, source.height);
        if (x0 >= x1 || y0 >= y1) continue;
        auto [left, right] = reach(x0, x1, source.width, target.width);
        auto [top, bottom] = reach(y0, y1, source.height, target.height);
        if (left < right && top < bottom) reached.push_back({left, top, right - left, bottom - top});
    }
    return reached;
}

}  // namespace

bool resample_bgra(const SourcePixels& source, const TargetPixels& target, ResampleSteps& steps) {
    if (!usable(source) || !usable(target)) return false;
    SourcePixels current = source;
    size_t count = 0;
    while (needs_halving(current, target)) {
        int32_t width = halved_extent(current.width, target.width);
        int32_t height = halved_extent(current.height, target.height);
        if (count == steps.halved.size()) steps.halved.emplace_back();
        ResampleSteps::Step& step = steps.halved[count++];
        if (step.width != width || step.height != height) {
            step.pixels.reset(new uint8_t[static_cast<size_t>(width) * 4 * static_cast<size_t>(height)]);
            step.width = width;
            step.height = height;
        }
        PixelBox all = whole(width, height);
        if (!bilinear_pass(current, halved_target(step), {&all, 1})) return false;
        current = halved_view(step);
    }
    steps.halved.resize(count);
    PixelBox all = whole(target.width, target.height);
    return bilinear_pass(current, target, {&all, 1});
}

bool resample_bgra(const SourcePixels& source, const TargetPixels& target) {
    ResampleSteps steps;
    return resample_bgra(source, target, steps);
}

bool resample_bgra_changed(const SourcePixels& source, const TargetPixels& target, std::span<const PixelBox> changed,
                           ResampleSteps& steps, std::vector<PixelBox>& touched) {
    if (!usable(source) || !usable(target)) return false;
    SourcePixels current = source;
    std::vector<PixelBox> boxes(changed.begin(), changed.end());
    for (ResampleSteps::Step& step : steps.halved) {
        if (!needs_halving(current, target) || !step.pixels || step.width != halved_extent(current.width, target.width) ||
            step.height != halved_extent(current.height, target.height))
            return false;
        TargetPixels next = halved_target(step);
        boxes = reached_boxes(boxes, current, next);
        if (!bilinear_pass(current, next, boxes)) return false;
        current = halved_view(step);
    }
    if (needs_halving(current, target)) return false;
    boxes = reached_boxes(boxes, current, target);
    if (!bilinear_pass(current, target, boxes)) return false;
    touched.insert(touched.end(), boxes.begin(), boxes.end());
    return true;
}

}  // namespace image
