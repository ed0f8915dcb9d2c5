// Drawing the pointer into a captured frame. Pure: no X here, so it can be
// tested on plain buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace x11 {

// A cursor picture as XFixes hands it over: premultiplied ARGB, one 32-bit
// value per pixel, rows of width values. left and top place its top left
// corner in frame pixels and may lie outside the frame.
struct CursorPicture {
    const uint32_t* argb = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
};

// Composites the cursor over a BGRX frame (rows of stride bytes), clipped to the frame.
void blend_cursor(uint8_t* pixels, int32_t width, int32_t height, size_t stride, const CursorPicture& cursor);

}  // namespace x11
