/*
 * Paints the picture that a scripted frame item describes into a new frame of the requested size.
 * Each pattern is built from filled rectangles of opaque four-byte pixels. The cell pattern places
 * its blocks by the sampling points of a 160 x 100 grid, so a chosen number of samples changes.
 */
#include "platform/sim/sim_frame_paint.h"

#include <algorithm>

namespace sim {

namespace {

// In the order of the bytes in memory, so {0, 0, 255} is red.
struct Colour {
    uint8_t blue, green, red;
};

// x1 and y1 are exclusive, and an empty range paints nothing. Nothing is clipped here, so callers
// must stay inside the frame.
void fill(platform::Frame& frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour colour) {
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* pixel = frame.storage.get() + static_cast<size_t>(y) * frame.stride + static_cast<size_t>(x0) * 4;
        for (int32_t x = x0; x < x1; ++x, pixel += 4) {
            pixel[0] = colour.blue;
            pixel[1] = colour.green;
            pixel[2] = colour.red;
            pixel[3] = 255;
        }
    }
}

// Where the luminance grid takes row i (or column j): a cell's block starts at
// its sample, so each block holds exactly one sample.
int32_t sample_at(int32_t index, int32_t size, int32_t count) {
    if (index >= count) return size;
    // At width 1920, columns 0 and 1 start at 6 and 18, so the first block covers pixels 6 to 17.
    // The product is 64-bit so that it cannot overflow.
    return static_cast<int32_t>((static_cast<int64_t>(index) * size + size / 2) / count);
}

void paint_cells(platform::Frame& frame, int32_t cells, int32_t change) {
    constexpr uint8_t base = 100;
    fill(frame, 0, 0, frame.width, frame.height, {base, base, base});
    auto changed = static_cast<uint8_t>(std::clamp(base + change, 0, 255));
    // 16000 is the whole grid, 160 x 100; cell 165 is row 1, column 5.
    for (int32_t cell = 0; cell < std::min(cells, 16000); ++cell) {
        int32_t i = cell / 160, j = cell % 160;
        fill(frame, sample_at(j, frame.width, 160), sample_at(i, frame.height, 100), sample_at(j + 1, frame.width, 160),
             sample_at(i + 1, frame.height, 100), {changed, changed, changed});
    }
}

}  // namespace

platform::FrameRef paint_frame(const FrameItem& item, int32_t width, int32_t height) {
    std::shared_ptr<platform::Frame> frame = platform::make_frame(width, height);
    switch (item.kind) {
    case FrameItem::Kind::quads: {
        int32_t mid_x = width / 2, mid_y = height / 2;
        fill(*frame, 0, 0, mid_x, mid_y, {0, 0, 255});
        fill(*frame, mid_x, 0, width, mid_y, {0, 255, 0});
        fill(*frame, 0, mid_y, mid_x, height, {255, 0, 0});
        fill(*frame, mid_x, mid_y, width, height, {255, 255, 255});
        break;
    }
    case FrameItem::Kind::cells:
        paint_cells(*frame, item.cells, item.cell_change);
        break;
    // Grey and solid come here, as do incomplete, nostatus and audio, whose colours stay zero and
    // so paint black.
    default:
        fill(*frame, 0, 0, width, height, {item.blue, item.green, item.red});
        break;
    }
    return frame;
}

}  // namespace sim
