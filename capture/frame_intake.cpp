/*
 * Filters the stream's samples down to complete screen frames, measures each against the grid of
 * the one before, then publishes it in latest under gate. Sampling happens before the lock is
 * taken, which keeps the locked part short.
 */
#include "capture/frame_intake.h"

#include <cstdio>
#include <cstdlib>

#include "capture/capture_state.h"
#include "capture/luminance_grid.h"

void take_in_frame(const platform::Sample& sample, platform::OutputType type) {
    if (type != platform::OutputType::screen) return;
    if (!sample.status || *sample.status != platform::frame_status_complete) return;
    if (!sample.frame) return;
    const platform::Frame& frame = *sample.frame;

    auto width = static_cast<uint64_t>(frame.width), height = static_cast<uint64_t>(frame.height);
    // Both calls also store the new samples, so slow change does not add up: a cell going 100,
    // 108, 116 never counts, as each step is within 10.
    int32_t changed = sample.changed ? sample_grid_within(frame.pixels(), width, height, frame.stride, *sample.changed,
                                                          previous_grid)
                                     : sample_grid(frame.pixels(), width, height, frame.stride, previous_grid);
    double ratio = 1;
    if (previous_grid_ready) {
        ratio = change_ratio(changed);
        if (std::getenv("MORVIK_CAPTURE_DEBUG") != nullptr) std::fprintf(stderr, "[capture] %.4f\n", ratio);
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
