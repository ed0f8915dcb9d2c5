#include "capture/shot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture.h"
#include "capture/capture_state.h"
#include "capture/change.h"
#include "capture/stream.h"
#include "capture/set_error.h"
#include "image/base64_encode.h"
#include "image/jpeg_encode.h"
#include "image/resample.h"
#include "platform/messages.h"

namespace capture {

namespace {

constexpr double default_quality = 0.75;

// The pixels of the region of the frame, at width x height, as JPEG. Empty
// when it cannot be done.
std::vector<uint8_t> encode_frame(const platform::Frame& frame, const ShotRegion& region, int32_t width,
                                  int32_t height, double quality) {
    if (frame.pixels() == nullptr) return {};
    int32_t left = static_cast<int32_t>(std::lround(region.left * frame.width));
    int32_t top = static_cast<int32_t>(std::lround(region.top * frame.height));
    // Both edges may round to the same column, so the crop is made at least one pixel wide: 0.5 to
    // 0.5001 of 1000 columns gives 500 to 501.
    int32_t right = std::max(left + 1, static_cast<int32_t>(std::lround(region.right * frame.width)));
    int32_t bottom = std::max(top + 1, static_cast<int32_t>(std::lround(region.bottom * frame.height)));
    // A sliver at the far edge can round past the last pixel: 0.9999 to 1 of 1000 columns gives
    // 1000 to 1001, which would read outside the frame.
    if (right > frame.width || bottom > frame.height) return {};
    // The crop points into the frame's own memory and keeps its stride, so no pixels are copied
    // and the frame must outlive source.
    image::SourcePixels source{frame.pixels() + static_cast<size_t>(top) * frame.stride + static_cast<size_t>(left) * 4,
                               right - left, bottom - top, frame.stride};
    if (source.width == width && source.height == height)
        return image::encode_jpeg(source.pixels, width, height, source.stride, quality);

    size_t stride = static_cast<size_t>(width) * 4;
    // At 8192 x 8192 this is 256 MiB. A failed allocation throws std::bad_alloc, which
    // capture_shot turns into an error text.
    std::unique_ptr<uint8_t[]> scaled(new uint8_t[stride * static_cast<size_t>(height)]);
    image::TargetPixels target{scaled.get(), width, height, stride};
    if (!image::resample_bgra(source, target)) return {};
    return image::encode_jpeg(scaled.get(), width, height, stride, quality);
}

bool valid_size(int32_t width, int32_t height) {
    return width >= shot_size_min && width <= shot_size_max && height >= shot_size_min && height <= shot_size_max;
}

// The stream size at which the region holds width x height pixels, within the sizes a stream may have.
int32_t stream_extent(int32_t extent, double fraction) {
    // 800 pixels over a quarter of the width ask for a stream 3200 wide. A tiny fraction can give
    // more than an int32_t holds, so the limit is tested while the value is still a double.
    double whole = std::ceil(extent / fraction);
    return whole >= shot_size_max ? shot_size_max : static_cast<int32_t>(whole);
}

}  // namespace

// The strict left < right and top < bottom keep the fractions given to stream_extent above zero. A
// NaN edge fails its comparison and is refused too.
bool valid_region(const ShotRegion& region) {
    return region.left >= 0 && region.left < region.right && region.right <= 1 && region.top >= 0 &&
           region.top < region.bottom && region.bottom <= 1;
}

double shot_quality(double requested) { return requested > 0 && requested <= 1 ? requested : default_quality; }

int capture_watch(int32_t width, int32_t height, char* error, size_t error_size) {
    capture_init();
    if (!valid_size(width, height)) {
        set_error(error, error_size, messages::capture_size_invalid.french);
        return capture_error;
    }
    if (std::optional<std::string> why = platform::screen_capture_unavailable()) {
        set_error(error, error_size, why);
        return capture_unavailable;
    }
    if (!stream_needs_ensuring(width, height)) return capture_ok;
    return ensure_stream(width, height, error, error_size);
}

int capture_shot(int32_t width, int32_t height, ShotText& result, char* error, size_t error_size, double quality,
                 const ShotRegion& region) {
    result.reset();
    if (!valid_size(width, height)) {
        set_error(error, error_size, messages::capture_size_invalid.french);
        return capture_error;
    }
    if (!valid_region(region)) {
        set_error(error, error_size, messages::capture_region_invalid.french);
        return capture_error;
    }
    int status = capture_watch(stream_extent(width, region.right - region.left),
                               stream_extent(height, region.bottom - region.top), error, error_size);
    if (status != capture_ok) return status;

    quality = shot_quality(quality);
    ShotKey key{region, width, height, image::jpeg_quality_percent(quality)};
    platform::FrameRef frame;
    platform::FrameRef compared_before;  // the frame of the shot before, let go after the lock
    {
        std::lock_guard<std::mutex> hold(*gate);
        frame = latest;
        result = cached_shot(key);
        if (result) compared_before = remember_shot_frame(frame);
    }
    if (result) return capture_ok;
    if (!frame) {
        set_error(error, error_size, messages::no_frame.french);
        return capture_error;
    }

    // Scaling and encoding run without the lock; the reference keeps the
    // frame alive while intake moves on to newer ones.
    try {
        std::vector<uint8_t> jpeg = encode_frame(*frame, region, width, height, quality);
        if (jpeg.empty()) {
            set_error(error, error_size, messages::jpeg_encoding_failed.french);
            return capture_error;
        }
        result = std::make_shared<const std::string>(image::base64_encode(jpeg.data(), jpeg.size()));
    } catch (const std::bad_alloc&) {
        set_error(error, error_size, messages::out_of_memory.french);
        return capture_error;
    }
    ShotReplies pushed_out;
    try {
        std::lock_guard<std::mutex> hold(*gate);
        compared_before = remember_shot_frame(frame);
        pushed_out = keep_shot(frame, key, result);
    } catch (const std::bad_alloc&) {
        // Not kept: the reply still goes out.
    }
    // What the cache let go of, and the frame unless the cache keeps it, go
    // here, outside the lock.
    return capture_ok;
}

namespace {

// Enough for a screenshot and a zoom or two of the same screen; the bytes
// bound keeps a few shots of 8192 x 8192 from holding on to their text.
constexpr size_t reply_count_limit = 4;
constexpr size_t reply_bytes_limit = 16 * 1024 * 1024;

ShotReplies kept;  // under gate

size_t bytes_of(const ShotReplies& replies) {
    size_t total = 0;
    for (const ShotReplies::Entry& entry : replies.entries) total += entry.reply->size();
    return total;
}

}  // namespace

ShotText cached_shot(const ShotKey& key) {
    // The frame is compared while the cache holds it, so it cannot be one
    // that went to be written again (freed, or back to a pool of frames) and
    // now holds a newer picture.
    if (!latest || kept.frame != latest) return nullptr;
    auto found = std::find_if(kept.entries.begin(), kept.entries.end(),
                              [&](const ShotReplies::Entry& entry) { return entry.key == key; });
    if (found == kept.entries.end()) return nullptr;
    std::rotate(kept.entries.begin(), found, found + 1);
    return kept.entries.front().reply;
}

ShotReplies keep_shot(const platform::FrameRef& frame, const ShotKey& key, ShotText reply) {
    ShotReplies pushed_out;
    // Replies of a frame that is no longer the newest will not be asked for
    // again: neither this one nor those kept before it.
    if (frame != latest) return std::exchange(kept, ShotReplies{});
    if (reply->size() > reply_bytes_limit) return pushed_out;
    if (kept.frame != frame) pushed_out = std::exchange(kept, ShotReplies{frame, {}});
    std::erase_if(kept.entries, [&](const ShotReplies::Entry& entry) { return entry.key == key; });
    kept.entries.insert(kept.entries.begin(), {key, std::move(reply)});
    while (kept.entries.size() > reply_count_limit || bytes_of(kept) > reply_bytes_limit) {
        pushed_out.entries.push_back(std::move(kept.entries.back()));
        kept.entries.pop_back();
    }
    return pushed_out;
}

}  // namespace capture
