// The compositor's picture of the output, as one of our frames: blue, green,
// red, ignored byte in memory, the top row first, at the configured size.
#pragma once

#include <cstdint>

#include "platform/capture.h"
#include "platform/wayland/wayland_shm_buffer.h"

namespace wayland {

struct Picture {
    const uint8_t* pixels = nullptr;
    BufferLayout layout;
    bool y_inverted = false;  // the compositor wrote the bottom row first
};

// The wl_shm formats we read: 8 bits a channel, in either channel order.
bool pixel_format_supported(uint32_t format);

// The picture at width x height, except that in a direction where the picture
// is smaller the frame keeps the picture's own size (a larger shot scales up
// from there). None when the picture cannot be read or scaled.
platform::FrameRef frame_from_picture(const Picture& picture, int32_t width, int32_t height);

}  // namespace wayland
