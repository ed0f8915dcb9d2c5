/*
 * Turns a captured shared-memory picture into a frame of its own, top row first and in blue,
 * green, red order, shrunk if a smaller size is asked for. At full size one copy does everything;
 * otherwise the picture is put right first if needed, then resampled.
 */
#include "platform/wayland/wayland_frame_conversion.h"

#include <wayland-client-protocol.h>

#include <algorithm>
#include <cstring>

#include "image/resample.h"

namespace wayland {

namespace {

// wl_shm names formats by the channels of a little-endian 32-bit word, so
// XRGB8888 lies in memory as blue, green, red, ignored: our own order.
bool in_our_channel_order(uint32_t format) {
    return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888;
}

// A copy in our channel order with the top row first.
std::shared_ptr<platform::Frame> upright_copy(const Picture& picture) {
    const BufferLayout& layout = picture.layout;
    std::shared_ptr<platform::Frame> frame = platform::make_frame(layout.width, layout.height);
    bool swap_red_blue = !in_our_channel_order(layout.format);
    for (int32_t y = 0; y < layout.height; ++y) {
        // In an inverted picture of 1080 rows, output row 0 reads source row 1079.
        int32_t source_row = picture.y_inverted ? layout.height - 1 - y : y;
        const uint8_t* from = picture.pixels + static_cast<size_t>(source_row) * static_cast<size_t>(layout.stride);
        uint8_t* to = frame->storage.get() + static_cast<size_t>(y) * frame->stride;
        if (!swap_red_blue) {
            // Copies the pixels only, not the whole stride: source rows may end in padding, and
            // the two strides may differ.
            std::memcpy(to, from, static_cast<size_t>(layout.width) * 4);
            continue;
        }
        for (int32_t x = 0; x < layout.width; ++x, from += 4, to += 4) {
            // Bytes 10, 20, 30, 255 become 30, 20, 10, 255; the fourth byte is carried over
            // unchanged.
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
    // A stride may exceed the pixel bytes but not fall short of them, or reading a row would run
    // into the next: 1920 pixels need at least 7680 bytes.
    if (picture.pixels == nullptr || !pixel_format_supported(layout.format) || layout.width <= 0 ||
        layout.height <= 0 || layout.stride < layout.width * 4 || width <= 0 || height <= 0)
        return nullptr;
    // Each side is capped separately, so nothing is enlarged: a 1920x1080 picture asked for at
    // 2560x720 gives 1920x720. Keeping the proportions is up to the caller.
    int32_t frame_width = std::min(width, layout.width), frame_height = std::min(height, layout.height);
    if (frame_width == layout.width && frame_height == layout.height) return upright_copy(picture);
    // Scaling reads our order top first, so another order is put right first.
    image::SourcePixels source{picture.pixels, layout.width, layout.height, static_cast<size_t>(layout.stride)};
    // Declared outside the branch because source may point into its pixels, which must live until
    // the resampling is done.
    std::shared_ptr<platform::Frame> upright;
    if (!in_our_channel_order(layout.format) || picture.y_inverted) {
        upright = upright_copy(picture);
        source = {upright->pixels(), upright->width, upright->height, upright->stride};
    }
    std::shared_ptr<platform::Frame> frame = platform::make_frame(frame_width, frame_height);
    if (!image::resample_bgra(source, {frame->storage.get(), frame->width, frame->height, frame->stride}))
        return nullptr;
    return frame;
}

}  // namespace wayland
