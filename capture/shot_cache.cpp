#include "capture/shot_cache.h"

#include <algorithm>
#include <utility>

#include "capture/capture_state.h"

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
