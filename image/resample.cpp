#include "image/resample.h"

#include <pixman.h>

#include <bit>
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

// One bilinear pass that stretches all of source over all of target.
bool bilinear_pass(const SourcePixels& source, const TargetPixels& target) {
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
    pixman_image_composite32(PIXMAN_OP_SRC, from.get(), nullptr, to.get(), 0, 0, 0, 0, 0, 0, target.width,
                             target.height);
    return true;
}

}  // namespace

// Bilinear reads the 2 x 2 source pixels around each target pixel's centre,
// so up to a reduction of 2 every source pixel still counts. Beyond that it
// would skip pixels (thin strokes vanish, moire), so stronger reductions first
// halve the picture, as often as needed: at exactly 2 the bilinear sample
// falls between four pixels and is their average, a box filter at bilinear's
// speed (pixman's own box convolution costs ten times as much).
bool resample_bgra(const SourcePixels& source, const TargetPixels& target) {
    if (!usable(source) || !usable(target)) return false;
    SourcePixels current = source;
    std::unique_ptr<uint8_t[]> halved;
    while (current.width > 2 * target.width || current.height > 2 * target.height) {
        int32_t width = current.width > 2 * target.width ? current.width / 2 : current.width;
        int32_t height = current.height > 2 * target.height ? current.height / 2 : current.height;
        size_t stride = static_cast<size_t>(width) * 4;
        std::unique_ptr<uint8_t[]> next(new uint8_t[stride * static_cast<size_t>(height)]);
        if (!bilinear_pass(current, {next.get(), width, height, stride})) return false;
        halved = std::move(next);
        current = {halved.get(), width, height, stride};
    }
    return bilinear_pass(current, target);
}

}  // namespace image
