#include "capture/change.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "capture/capture_state.h"
#include "capture/set_error.h"
#include "capture/shot.h"
#include "platform/messages.h"

namespace capture {

namespace {

platform::FrameRef shot_frame;  // under gate: the frame of the last shot given

bool same_colour(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The region's pixels in a frame of width x height, rounded as a shot's are.
platform::FrameBox pixels_of(const ShotRegion& region, int32_t width, int32_t height) {
    auto left = static_cast<int32_t>(std::lround(region.left * width));
    auto top = static_cast<int32_t>(std::lround(region.top * height));
    auto right = std::max(left + 1, static_cast<int32_t>(std::lround(region.right * width)));
    auto bottom = std::max(top + 1, static_cast<int32_t>(std::lround(region.bottom * height)));
    return {left, top, std::min(right, width) - left, std::min(bottom, height) - top};
}

ShotRegion fractions_of(const platform::FrameBox& box, int32_t width, int32_t height) {
    return {static_cast<double>(box.x) / width, static_cast<double>(box.y) / height,
            static_cast<double>(box.x + box.width) / width, static_cast<double>(box.y + box.height) / height};
}

}  // namespace

std::optional<platform::FrameBox> changed_box(const platform::Frame& before, const platform::Frame& after,
                                              const platform::FrameBox& within) {
    if (before.pixels() == nullptr || after.pixels() == nullptr) return std::nullopt;
    int32_t left = within.x + within.width, right = within.x - 1;
    int32_t top = -1, bottom = -1;
    size_t row_bytes = static_cast<size_t>(within.width) * 4;
    for (int32_t y = within.y; y < within.y + within.height; ++y) {
        const uint8_t* a = before.pixels() + static_cast<size_t>(y) * before.stride + static_cast<size_t>(within.x) * 4;
        const uint8_t* b = after.pixels() + static_cast<size_t>(y) * after.stride + static_cast<size_t>(within.x) * 4;
        // Most rows are the same to the byte: one comparison settles them.
        if (std::memcmp(a, b, row_bytes) == 0) continue;
        int32_t first = 0;
        while (first < within.width && same_colour(a + 4 * first, b + 4 * first)) ++first;
        if (first == within.width) continue;  // only the ignored bytes differ
        int32_t last = within.width - 1;
        while (same_colour(a + 4 * last, b + 4 * last)) --last;
        left = std::min(left, within.x + first);
        right = std::max(right, within.x + last);
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return std::nullopt;
    return platform::FrameBox{left, top, right - left + 1, bottom - top + 1};
}

platform::FrameRef remember_shot_frame(platform::FrameRef frame) { return std::exchange(shot_frame, std::move(frame)); }

int capture_change(const ShotRegion& region, int32_t timeout_ms, ScreenChange& result, char* error,
                   size_t error_size) {
    result = {};
    if (!valid_region(region)) {
        set_error(error, error_size, messages::capture_region_invalid.french);
        return capture_error;
    }
    double start = uptime_ms();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    platform::FrameRef reference;
    platform::FrameRef seen;  // the newest frame compared so far
    for (;;) {
        platform::FrameRef current;
        {
            std::unique_lock<std::mutex> hold(*gate);
            if (!stream_running) {
                set_error(error, error_size, messages::no_capture_stream.french);
                return capture_error;
            }
            if (!reference) reference = shot_frame ? shot_frame : latest;
            if (!reference) {
                set_error(error, error_size, messages::no_frame.french);
                return capture_error;
            }
            // The first look compares the newest frame at once: the screen
            // may have changed between the shot and this call.
            if (seen && !wait_for_frame_after(hold, seen, deadline)) break;
            current = latest;
        }
        if (!current) break;
        seen = current;
        if (current->width != reference->width || current->height != reference->height) {
            set_error(error, error_size, messages::capture_size_changed.french);
            return capture_error;
        }
        platform::FrameBox within = pixels_of(region, current->width, current->height);
        if (std::optional<platform::FrameBox> box = changed_box(*reference, *current, within)) {
            result = {true, fractions_of(*box, current->width, current->height),
                      static_cast<int32_t>(uptime_ms() - start)};
            return capture_ok;
        }
    }
    result.after_ms = static_cast<int32_t>(uptime_ms() - start);
    return capture_ok;
}

}  // namespace capture
