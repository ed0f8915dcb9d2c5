#include "capture/capture_state.h"

#include <condition_variable>

#include "capture/capture.h"
#include "platform/clock.h"

namespace capture {

std::mutex* gate = nullptr;

platform::StreamRef stream_ref;
std::shared_ptr<platform::StreamOutput> output_ref;
platform::FrameRef latest;
double last_change_ms = 0;
bool stream_running = false;
int32_t stream_w = 0;
int32_t stream_h = 0;

LuminanceGrid previous_grid{};
bool previous_grid_ready = false;

double uptime_ms() { return static_cast<double>(platform::uptime_nanoseconds()) / 1000000.0; }

void capture_init() {
    // Only the main thread calls this before the serve thread exists, so the
    // creation itself needs no lock.
    if (gate == nullptr) gate = new std::mutex;
}

namespace {

std::condition_variable frame_arrived;  // its waiters hold gate

}  // namespace

void announce_frame() { frame_arrived.notify_all(); }

bool wait_for_latest(std::unique_lock<std::mutex>& hold, std::chrono::milliseconds limit) {
    return frame_arrived.wait_for(hold, limit, [] { return latest != nullptr; });
}

bool wait_for_frame_after(std::unique_lock<std::mutex>& hold, const platform::FrameRef& seen,
                          std::chrono::steady_clock::time_point deadline) {
    return frame_arrived.wait_until(hold, deadline, [&] { return latest != seen; });
}

}  // namespace capture
