// Screenshots: the sizes and quality a shot may ask for, and the encoded
// replies of the newest frame, kept so that a shot of a screen that has not
// changed costs only its write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "platform/capture.h"

namespace capture {

// Sizes a shot may ask for, inclusive.
inline constexpr int32_t shot_size_min = 16;
inline constexpr int32_t shot_size_max = 8192;

// 0 <= left < right <= 1 and 0 <= top < bottom <= 1.
bool valid_region(const ShotRegion& region);

// The quality a request asked for when 0 < quality <= 1, else 0.75.
double shot_quality(double requested);

// What a reply is made from, besides its frame.
struct ShotKey {
    ShotRegion region;
    int32_t width = 0;
    int32_t height = 0;
    int quality_percent = 0;  // as the encoder is given it

    bool operator==(const ShotKey&) const = default;
};

// The replies kept, all made from one frame. A few of them, so that shots
// that alternate between sizes (a screenshot and a zoom, say) all find theirs.
struct ShotReplies {
    platform::FrameRef frame;
    struct Entry {
        ShotKey key;
        ShotText reply;
    };
    std::vector<Entry> entries;  // the one used last first
};

// Both under gate, so that latest and the cache are seen together.
// The reply kept for key, when it was made from the frame in latest.
ShotText cached_shot(const ShotKey& key);
// Keeps a reply made from frame, if that is still the one in latest. What it
// pushes out (the replies of an older frame, or the one used longest ago) is
// returned, to be let go after the lock.
ShotReplies keep_shot(const platform::FrameRef& frame, const ShotKey& key, ShotText reply);

}  // namespace capture
