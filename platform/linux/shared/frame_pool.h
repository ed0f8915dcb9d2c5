// Frames that come back to be written again once nobody holds them, so that
// a stream making frames of one size allocates none after its first few.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/capture.h"

namespace platform {

struct FramePool {
    // What came back and may be written again, with the number that its
    // maker gave it when it went out.
    struct Returned {
        std::unique_ptr<Frame> frame;
        uint64_t number = 0;
    };
    std::mutex lock;  // frames come back on whichever thread lets go last
    std::vector<Returned> returned;
};
using FramePoolRef = std::shared_ptr<FramePool>;

// Frames kept for reuse at most; more come back only when a reader holds
// frames for long, and those are freed.
inline constexpr size_t frame_pool_keeps = 3;

// A frame of width x height to write: the returned one of that size with the
// highest number (its pixels are still those it went out with), or a new one
// with number 0 and undefined pixels. Frames of other sizes are freed.
FramePool::Returned take_from_pool(FramePool& pool, int32_t width, int32_t height);

// Hands the frame out under number; it comes back to the pool (if the pool
// is still there) when the last reference goes.
FrameRef hand_out(const FramePoolRef& pool, std::unique_ptr<Frame> frame, uint64_t number);

}  // namespace platform
