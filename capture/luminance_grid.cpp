#include "capture/luminance_grid.h"

#include <cstdlib>

int32_t sample_grid(const uint8_t* pixels, uint64_t width, uint64_t height, uint64_t bytes_per_row,
                    LuminanceGrid& grid) {
    if (pixels == nullptr || width < grid_columns || height < grid_rows) return 0;
    int32_t changed = 0;
    for (uint64_t i = 0; i < grid_rows; ++i) {
        uint64_t y = (i * height + height / 2) / grid_rows;
        const uint8_t* row = pixels + y * bytes_per_row;
        for (uint64_t j = 0; j < grid_columns; ++j) {
            uint64_t x = (j * width + width / 2) / grid_columns;
            const uint8_t* pixel = row + 4 * x;
            uint8_t sample = luminance(pixel[0], pixel[1], pixel[2]);
            uint8_t& previous = grid[i][j];
            if (std::abs(int{sample} - int{previous}) > 10) ++changed;
            previous = sample;
        }
    }
    return changed;
}
