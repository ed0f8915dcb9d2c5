#include "capture/frame_intake.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "capture/capture.h"
#include "capture/capture_state.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace capture {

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

// The change ratio on standard error, four decimals, for whoever tunes settling.
void tell_change_ratio(double ratio) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.4f", ratio);
    std::fprintf(stderr, "%s\n", messages::format(messages::capture_change_ratio, digits).c_str());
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

void take_in_frame(const platform::Sample& sample, platform::OutputType type) {
    if (type != platform::OutputType::screen) return;
    if (!sample.status || *sample.status != platform::frame_status_complete) return;
    if (!sample.frame) return;
    const platform::Frame& frame = *sample.frame;

    auto width = static_cast<uint64_t>(frame.width), height = static_cast<uint64_t>(frame.height);
    int32_t changed = sample.changed ? sample_grid_within(frame.pixels(), width, height, frame.stride, *sample.changed,
                                                          previous_grid)
                                     : sample_grid(frame.pixels(), width, height, frame.stride, previous_grid);
    double ratio = 1;
    if (previous_grid_ready) {
        ratio = change_ratio(changed);
        if (std::getenv("MORVIK_CAPTURE_DEBUG") != nullptr) tell_change_ratio(ratio);
    } else {
        previous_grid_ready = true;
    }

    platform::FrameRef incoming = sample.frame;
    platform::FrameRef replaced;
    {
        std::lock_guard<std::mutex> hold(*gate);
        replaced = std::move(latest);
        latest = std::move(incoming);
        if (ratio >= changed_frame_ratio) last_change_ms = uptime_ms();
    }
    // replaced goes here, outside the lock.
}

namespace {
constexpr int settle_poll_ms = 15;
}

bool settle_done(double quiet_ms, double elapsed_ms, int32_t calm, int32_t max) {
    return quiet_ms >= calm || elapsed_ms >= max;
}

int32_t capture_settle(int32_t min, int32_t calm, int32_t max) {
    if (gate == nullptr) return -1;
    {
        std::lock_guard<std::mutex> hold(*gate);
        if (!stream_running) return -1;
    }
    double start = uptime_ms();
    if (min >= 1) platform::sleep_milliseconds(min);
    for (;;) {
        double now = uptime_ms();
        double changed_at = 0;
        {
            std::lock_guard<std::mutex> hold(*gate);
            changed_at = last_change_ms;
        }
        double elapsed = now - start;
        if (settle_done(now - changed_at, elapsed, calm, max)) return static_cast<int32_t>(elapsed);
        std::this_thread::sleep_for(std::chrono::milliseconds(settle_poll_ms));
    }
}

}  // namespace capture
