#include "platform/x11/x11_cursor_blend.h"

#include <algorithm>

namespace x11 {

void blend_cursor(uint8_t* pixels, int32_t width, int32_t height, size_t stride, const CursorPicture& cursor) {
    if (pixels == nullptr || cursor.argb == nullptr) return;
    int32_t first_x = std::max(0, -cursor.left), first_y = std::max(0, -cursor.top);
    int32_t end_x = std::min(cursor.width, width - cursor.left), end_y = std::min(cursor.height, height - cursor.top);
    for (int32_t cy = first_y; cy < end_y; ++cy) {
        const uint32_t* source = cursor.argb + static_cast<size_t>(cy) * static_cast<size_t>(cursor.width);
        uint8_t* row = pixels + static_cast<size_t>(cursor.top + cy) * stride;
        for (int32_t cx = first_x; cx < end_x; ++cx) {
            uint32_t argb = source[cx];
            uint32_t alpha = argb >> 24;
            if (alpha == 0) continue;
            uint8_t* pixel = row + static_cast<size_t>(cursor.left + cx) * 4;
            uint32_t keep = 255 - alpha;
            // Premultiplied: the cursor's colour is added to what shows through.
            for (int channel = 0; channel < 3; ++channel) {
                uint32_t over = (argb >> (8 * channel)) & 0xFF;
                uint32_t blended = over + (pixel[channel] * keep + 127) / 255;
                pixel[channel] = static_cast<uint8_t>(std::min<uint32_t>(blended, 255));
            }
        }
    }
}

}  // namespace x11
