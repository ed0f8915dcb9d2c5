// Frame intake and settling: every frame of the stream is sampled on a coarse
// luminance grid and compared with the one before it; a frame that changed
// enough stamps the time of the change, which settling waits on.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/capture.h"

namespace capture {

inline constexpr int grid_columns = 160;
inline constexpr int grid_rows = 100;
inline constexpr int grid_cells = grid_columns * grid_rows;

using LuminanceGrid = std::array<std::array<uint8_t, grid_columns>, grid_rows>;

// (29 blue + 150 green + 77 red) / 256, in 0..255.
inline uint8_t luminance(uint8_t blue, uint8_t green, uint8_t red) {
    return static_cast<uint8_t>((29u * blue + 150u * green + 77u * red) >> 8);
}

// Samples 160 x 100 pixels of a BGRA frame into grid and returns how many
// samples moved by more than 10 from what grid held. A frame without pixels
// or below 160 x 100 samples nothing: 0, grid untouched.
int32_t sample_grid(const uint8_t* pixels, uint64_t width, uint64_t height, uint64_t bytes_per_row,
                    LuminanceGrid& grid);

// The same for a frame that differs from the one last sampled only within
// boxes: only the cells whose pixel lies in a box are sampled again, so the
// count and the grid come out as sample_grid's would.
int32_t sample_grid_within(const uint8_t* pixels, uint64_t width, uint64_t height, uint64_t bytes_per_row,
                           std::span<const platform::FrameBox> boxes, LuminanceGrid& grid);

// Changed cells as the share of the grid.
inline double change_ratio(int32_t changed_cells) { return static_cast<double>(changed_cells) / grid_cells; }

// A frame that changed this much or more stamps the time of the last change.
inline constexpr double changed_frame_ratio = 0.003;

// Keeps a complete frame as the newest one and, when it differs enough from
// the previous frame, stamps the time of the change.
void take_in_frame(const platform::Sample& sample, platform::OutputType type);

// Whether the wait is over: the screen has been quiet for calm ms, or the wait
// has lasted max ms.
bool settle_done(double quiet_ms, double elapsed_ms, int32_t calm, int32_t max);

}  // namespace capture
