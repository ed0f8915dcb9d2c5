#include "platform/wayland/wayland_frame_conversion.h"

#include <wayland-client-protocol.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "image/resample.h"

namespace wayland {

namespace {

// wl_shm names formats by the channels of a little-endian 32-bit word, so
// XRGB8888 lies in memory as blue, green, red, ignored: our own order.
bool in_our_channel_order(uint32_t format) {
    return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888;
}

struct OwnPoint {
    int32_t x;
    int32_t y;
};

// Where the pixel at (x, y) of the picture that clients see lies in the
// output's own picture of width x height: the transforms of wl_output turn
// the clients' picture by 90, 180 or 270 degrees, the flipped ones after a
// flip around its vertical axis.
OwnPoint own_point(uint32_t transform, int32_t x, int32_t y, int32_t width, int32_t height) {
    switch (transform) {
        case WL_OUTPUT_TRANSFORM_90: return {y, height - 1 - x};
        case WL_OUTPUT_TRANSFORM_180: return {width - 1 - x, height - 1 - y};
        case WL_OUTPUT_TRANSFORM_270: return {width - 1 - y, x};
        case WL_OUTPUT_TRANSFORM_FLIPPED: return {width - 1 - x, y};
        case WL_OUTPUT_TRANSFORM_FLIPPED_90: return {y, x};
        case WL_OUTPUT_TRANSFORM_FLIPPED_180: return {x, height - 1 - y};
        case WL_OUTPUT_TRANSFORM_FLIPPED_270: return {width - 1 - y, height - 1 - x};
        default: return {x, y};
    }
}

bool quarter_turned(uint32_t transform) { return (transform & 1) != 0; }

int32_t seen_width(const Picture& picture) {
    return quarter_turned(picture.transform) ? picture.layout.height : picture.layout.width;
}

int32_t seen_height(const Picture& picture) {
    return quarter_turned(picture.transform) ? picture.layout.width : picture.layout.height;
}

// How the pixels of the clients' picture lie in memory: the first one, and
// how many bytes on (either way) the next one of a row and of a column are.
struct Walk {
    const uint8_t* first;
    ptrdiff_t across;
    ptrdiff_t down;
};

Walk walk_of(const Picture& picture) {
    const BufferLayout& layout = picture.layout;
    auto offset = [&](int32_t x, int32_t y) {
        OwnPoint own = own_point(picture.transform, x, y, layout.width, layout.height);
        int32_t row = picture.y_inverted ? layout.height - 1 - own.y : own.y;
        return static_cast<ptrdiff_t>(row) * layout.stride + static_cast<ptrdiff_t>(own.x) * 4;
    };
    ptrdiff_t first = offset(0, 0);
    return {picture.pixels + first, offset(1, 0) - first, offset(0, 1) - first};
}

// A copy as the clients see the picture, in our channel order.
std::shared_ptr<platform::Frame> seen_copy(const Picture& picture) {
    std::shared_ptr<platform::Frame> frame = platform::make_frame(seen_width(picture), seen_height(picture));
    Walk walk = walk_of(picture);
    bool swap_red_blue = !in_our_channel_order(picture.layout.format);
    for (int32_t y = 0; y < frame->height; ++y) {
        const uint8_t* from = walk.first + static_cast<ptrdiff_t>(y) * walk.down;
        uint8_t* to = frame->storage.get() + static_cast<size_t>(y) * frame->stride;
        if (walk.across == 4 && !swap_red_blue) {
            std::memcpy(to, from, static_cast<size_t>(frame->width) * 4);
            continue;
        }
        if (!swap_red_blue) {
            for (int32_t x = 0; x < frame->width; ++x, from += walk.across, to += 4) std::memcpy(to, from, 4);
            continue;
        }
        for (int32_t x = 0; x < frame->width; ++x, from += walk.across, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
    }
    return frame;
}

}  // namespace

bool pixel_format_supported(uint32_t format) {
    return in_our_channel_order(format) || format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
}

platform::FrameRef frame_from_picture(const Picture& picture, int32_t width, int32_t height) {
    const BufferLayout& layout = picture.layout;
    if (picture.pixels == nullptr || !pixel_format_supported(layout.format) || layout.width <= 0 ||
        layout.height <= 0 || layout.stride < layout.width * 4 || width <= 0 || height <= 0)
        return nullptr;
    int32_t frame_width = std::min(width, seen_width(picture)), frame_height = std::min(height, seen_height(picture));
    if (frame_width == seen_width(picture) && frame_height == seen_height(picture)) return seen_copy(picture);
    // Scaling reads our order, upright, top first: another picture is put so first.
    image::SourcePixels source{picture.pixels, layout.width, layout.height, static_cast<size_t>(layout.stride)};
    std::shared_ptr<platform::Frame> seen;
    if (!in_our_channel_order(layout.format) || picture.y_inverted || picture.transform != WL_OUTPUT_TRANSFORM_NORMAL) {
        seen = seen_copy(picture);
        source = {seen->pixels(), seen->width, seen->height, seen->stride};
    }
    std::shared_ptr<platform::Frame> frame = platform::make_frame(frame_width, frame_height);
    if (!image::resample_bgra(source, {frame->storage.get(), frame->width, frame->height, frame->stride}))
        return nullptr;
    return frame;
}

}  // namespace wayland
