// The compositor's picture of the output, as one of our frames: the output
// as its clients see it (turned back from the output's own orientation),
// blue, green, red, ignored byte in memory, the top row first, at the
// configured size.
#pragma once

#include <wayland-client-protocol.h>

#include <cstdint>

#include "platform/capture.h"
#include "platform/wayland/wayland_shm_buffer.h"

namespace wayland {

struct Picture {
    const uint8_t* pixels = nullptr;
    BufferLayout layout;
    bool y_inverted = false;  // the compositor wrote the bottom row first
    // The output's transform (wl_output's): the picture is in the output's
    // own orientation, the one its transform turns the clients' picture into.
    uint32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
};

// The wl_shm formats we read: 8 bits a channel, in either channel order.
bool pixel_format_supported(uint32_t format);

// The picture at width x height, except that in a direction where the picture
// (as its clients see it: a quarter turn swaps its sides) is smaller the frame
// keeps the picture's own size (a larger shot scales up from there). None
// when the picture cannot be read or scaled.
platform::FrameRef frame_from_picture(const Picture& picture, int32_t width, int32_t height);

}  // namespace wayland
