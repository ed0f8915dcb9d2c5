#include "capture/luminance_grid.h"

#include <cstdlib>

namespace {

// The pixel row of grid row i, the pixel column of grid column j.
uint64_t sample_row(uint64_t i, uint64_t height) { return (i * height + height / 2) / grid_rows; }
uint64_t sample_column(uint64_t j, uint64_t width) { return (j * width + width / 2) / grid_columns; }

// Stores the sample of the pixel in its cell; true when it moved by more than 10.
bool sample_cell(const uint8_t* pixel, uint8_t& previous) {
    uint8_t sample = luminance(pixel[0], pixel[1], pixel[2]);
    bool moved = std::abs(int{sample} - int{previous}) > 10;
    previous = sample;
    return moved;
}

bool within(uint64_t at, int32_t first, int32_t extent) {
    return static_cast<int64_t>(at) >= first && static_cast<int64_t>(at) < int64_t{first} + extent;
}

bool sampled_size(const uint8_t* pixels, uint64_t width, uint64_t height) {
    return pixels != nullptr && width >= grid_columns && height >= grid_rows;
}

}  // namespace

int32_t sample_grid(const uint8_t* pixels, uint64_t width, uint64_t height, uint64_t bytes_per_row,
                    LuminanceGrid& grid) {
    if (!sampled_size(pixels, width, height)) return 0;
    int32_t changed = 0;
    for (uint64_t i = 0; i < grid_rows; ++i) {
        const uint8_t* row = pixels + sample_row(i, height) * bytes_per_row;
        for (uint64_t j = 0; j < grid_columns; ++j) changed += sample_cell(row + 4 * sample_column(j, width), grid[i][j]);
    }
    return changed;
}

int32_t sample_grid_within(const uint8_t* pixels, uint64_t width, uint64_t height, uint64_t bytes_per_row,
                           std::span<const platform::FrameBox> boxes, LuminanceGrid& grid) {
    if (!sampled_size(pixels, width, height)) return 0;
    int32_t changed = 0;
    for (const platform::FrameBox& box : boxes) {
        for (uint64_t i = 0; i < grid_rows; ++i) {
            uint64_t y = sample_row(i, height);
            if (!within(y, box.y, box.height)) continue;
            const uint8_t* row = pixels + y * bytes_per_row;
            for (uint64_t j = 0; j < grid_columns; ++j) {
                uint64_t x = sample_column(j, width);
                // A cell in two boxes is compared once: the second time it
                // already holds the new sample.
                if (within(x, box.x, box.width)) changed += sample_cell(row + 4 * x, grid[i][j]);
            }
        }
    }
    return changed;
}
