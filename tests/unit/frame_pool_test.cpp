// The pool that frames come back to once nobody holds them.
#include <gtest/gtest.h>

#include <thread>

#include "platform/linux/shared/frame_pool.h"

namespace {

using platform::FramePool;
using platform::FramePoolRef;

TEST(FramePool, AFrameComesBackOnlyWhenItsLastHolderLetsGo) {
    FramePoolRef pool = std::make_shared<FramePool>();
    FramePool::Returned first = platform::take_from_pool(*pool, 64, 32);
    ASSERT_TRUE(first.frame);
    EXPECT_EQ(first.number, 0u) << "a new frame";
    EXPECT_EQ(first.frame->stride, 64u * 4);
    const platform::Frame* address = first.frame.get();
    platform::FrameRef out = platform::hand_out(pool, std::move(first.frame), 7);
    platform::FrameRef reader = out;
    out.reset();
    EXPECT_NE(platform::take_from_pool(*pool, 64, 32).frame.get(), address) << "still held by the reader";
    // Let go on another thread, as the serve thread does.
    std::thread([held = std::move(reader)]() mutable { held.reset(); }).join();
    FramePool::Returned again = platform::take_from_pool(*pool, 64, 32);
    EXPECT_EQ(again.frame.get(), address);
    EXPECT_EQ(again.number, 7u);
}

TEST(FramePool, GivesTheNewestOfTheSizeAndFreesOthers) {
    FramePoolRef pool = std::make_shared<FramePool>();
    platform::FrameRef other = platform::hand_out(pool, platform::take_from_pool(*pool, 20, 16).frame, 11);
    std::vector<platform::FrameRef> out;
    for (uint64_t number : {3u, 9u})
        out.push_back(platform::hand_out(pool, platform::take_from_pool(*pool, 16, 16).frame, number));
    other.reset();
    out.clear();
    ASSERT_EQ(pool->returned.size(), 3u);
    FramePool::Returned newest = platform::take_from_pool(*pool, 16, 16);
    EXPECT_EQ(newest.number, 9u);
    EXPECT_EQ(newest.frame->width, 16);
    // Asking for one size freed those of the other.
    ASSERT_EQ(pool->returned.size(), 1u);
    EXPECT_EQ(pool->returned[0].number, 3u);
    EXPECT_EQ(platform::take_from_pool(*pool, 20, 16).number, 0u);
}

TEST(FramePool, KeepsAFewAndOutlivesNothing) {
    FramePoolRef pool = std::make_shared<FramePool>();
    std::vector<platform::FrameRef> out;
    for (uint64_t number = 1; number <= platform::frame_pool_keeps + 2; ++number)
        out.push_back(platform::hand_out(pool, platform::take_from_pool(*pool, 8, 8).frame, number));
    out.clear();
    EXPECT_EQ(pool->returned.size(), platform::frame_pool_keeps);
    // A frame let go after its pool is gone is freed (the sanitizer build sees leaks).
    platform::FrameRef late = platform::hand_out(pool, platform::take_from_pool(*pool, 8, 8).frame, 1);
    pool.reset();
    late.reset();
}

}  // namespace
