/*
 * Turns progress counts into notifications/progress messages, thinned so that a fast caller does
 * not flood the client. A tool tells its own counts, directly or through the function that
 * of_steps hands out, while ElapsedProgress tells a wait's milliseconds from a second thread. Both
 * end in tell, whose lock guards the last value sent.
 */
#include "front/mcp/progress.h"

#include <utility>

#include "front/mcp/stdio.h"

namespace mcp {

namespace {

constexpr auto least_interval = std::chrono::milliseconds(100);
constexpr auto elapsed_interval = std::chrono::milliseconds(250);

}  // namespace

void ProgressReport::tell(uint64_t done, uint64_t total) {
    if (!asked()) return;
    auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (last_sent_ && done <= *last_sent_) return;
        // A dropped value leaves last_sent_ and its time alone: 5 of 10 told 40 ms after 4 is
        // lost, and 6 is still measured against 4.
        if (last_sent_ && done < total && now - last_sent_at_ < least_interval) return;
        last_sent_ = done;
        last_sent_at_ = now;
    }
    output_.send({{"jsonrpc", "2.0"},
                  {"method", "notifications/progress"},
                  {"params", {{"progressToken", token_}, {"progress", done}, {"total", total}}}});
}

input::Progress ProgressReport::of_steps() {
    if (!asked()) return {};
    // The function holds this, so it must not outlive the report.
    return [this](uint64_t done, uint64_t total) { tell(done, total); };
}

ElapsedProgress::ElapsedProgress(ProgressReport& report, int64_t total_ms) {
    if (report.asked()) teller_ = std::thread(&ElapsedProgress::tell_until_stopped, this, std::ref(report), total_ms);
}

ElapsedProgress::~ElapsedProgress() {
    {
        // Set under the lock, so that the thread cannot check the flag, miss the notification and
        // sleep on.
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    stop_asked_.notify_all();
    if (teller_.joinable()) teller_.join();
}

void ElapsedProgress::tell_until_stopped(ProgressReport& report, int64_t total_ms) {
    auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        if (stop_asked_.wait_for(held, elapsed_interval, [this] { return stopping_; })) return;
        auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // The wait itself ends at its total; what is left is its own business.
        if (elapsed >= total_ms) continue;
        report.tell(static_cast<uint64_t>(elapsed), static_cast<uint64_t>(total_ms));
    }
}

}  // namespace mcp
