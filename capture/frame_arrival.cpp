/*
 * Lets a thread sleep until latest holds a frame; latest is checked first, so an earlier
 * announcement is not missed.
 */
#include "capture/frame_arrival.h"

#include <condition_variable>

#include "capture/capture_state.h"

namespace {

std::condition_variable frame_arrived;  // its waiters hold gate

}  // namespace

void announce_frame() { frame_arrived.notify_all(); }

bool wait_for_latest(std::unique_lock<std::mutex>& hold, std::chrono::milliseconds limit) {
    return frame_arrived.wait_for(hold, limit, [] { return latest != nullptr; });
}
