#include "image/resample.h"

#include <pixman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>

namespace image {

namespace {

static_assert(std::endian::native == std::endian::little, "x8r8g8b8 is read as blue, green, red in memory");

struct PixmanImageDeleter {
    void operator()(pixman_image_t* picture) const noexcept { pixman_image_unref(picture); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

struct FreeDeleter {
    void operator()(pixman_fixed_t* p) const noexcept { std::free(p); }
};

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

}  // namespace

bool resample_bgra(const SourcePixels& source, const TargetPixels& destination) {
    if (!usable(source) || !usable(destination)) return false;
    PixmanImage from = wrap(const_cast<uint8_t*>(source.pixels), source.width, source.height, source.stride);
    PixmanImage to = wrap(destination.pixels, destination.width, destination.height, destination.stride);
    if (!from || !to) return false;

    double scale_x = static_cast<double>(source.width) / destination.width;
    double scale_y = static_cast<double>(source.height) / destination.height;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(scale_x), pixman_double_to_fixed(scale_y));
    pixman_image_set_transform(from.get(), &transform);
    // Pixels beyond the edge repeat the edge, so borders keep their colour.
    pixman_image_set_repeat(from.get(), PIXMAN_REPEAT_PAD);

    // Bilinear reads the 2 x 2 source pixels around each destination pixel's
    // centre, so up to a reduction of 2 every source pixel still counts, at a
    // few ms per frame. Beyond that it would skip pixels (thin strokes vanish,
    // moire), so stronger reductions average whole boxes instead, at ten times
    // the cost.
    if (scale_x <= 2.0 && scale_y <= 2.0) {
        if (!pixman_image_set_filter(from.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0)) return false;
    } else {
        int parameter_count = 0;
        std::unique_ptr<pixman_fixed_t, FreeDeleter> parameters(pixman_filter_create_separable_convolution(
            &parameter_count, pixman_double_to_fixed(std::max(scale_x, 1.0)),
            pixman_double_to_fixed(std::max(scale_y, 1.0)), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
            PIXMAN_KERNEL_BOX, 1, 1));
        if (!parameters) return false;
        if (!pixman_image_set_filter(from.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters.get(),
                                     parameter_count))
            return false;
    }

    pixman_image_composite32(PIXMAN_OP_SRC, from.get(), nullptr, to.get(), 0, 0, 0, 0, 0, 0, destination.width,
                             destination.height);
    return true;
}

}  // namespace image
