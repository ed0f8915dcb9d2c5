#include "platform/linux/shared/frame_pool.h"

#include <algorithm>

namespace platform {

FramePool::Returned take_from_pool(FramePool& pool, int32_t width, int32_t height) {
    FramePool::Returned taken;
    std::vector<FramePool::Returned> freed;  // freed outside the lock
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        auto other_size = [&](const FramePool::Returned& r) { return r.frame->width != width || r.frame->height != height; };
        auto end = std::partition(pool.returned.begin(), pool.returned.end(),
                                  [&](const FramePool::Returned& r) { return !other_size(r); });
        std::move(end, pool.returned.end(), std::back_inserter(freed));
        pool.returned.erase(end, pool.returned.end());
        auto newest = std::max_element(pool.returned.begin(), pool.returned.end(),
                                       [](const auto& a, const auto& b) { return a.number < b.number; });
        if (newest != pool.returned.end()) {
            taken = std::move(*newest);
            pool.returned.erase(newest);
        }
    }
    if (taken.frame) return taken;
    std::shared_ptr<Frame> made = make_frame(width, height);
    taken.frame = std::make_unique<Frame>(std::move(*made));
    return taken;
}

FrameRef hand_out(const FramePoolRef& pool, std::unique_ptr<Frame> frame, uint64_t number) {
    std::weak_ptr<FramePool> home = pool;
    return FrameRef(frame.release(), [home, number](const Frame* done) {
        std::unique_ptr<Frame> back(const_cast<Frame*>(done));
        FramePoolRef target = home.lock();
        if (!target) return;
        std::lock_guard<std::mutex> hold(target->lock);
        if (target->returned.size() < frame_pool_keeps) target->returned.push_back({std::move(back), number});
        // Otherwise back goes here, freed.
    });
}

}  // namespace platform
