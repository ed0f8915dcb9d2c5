/*
 * Waits until the screen has been quiet for calm milliseconds or max has run out, by polling
 * last_change_ms under gate. If no stream runs at the start it returns -1, otherwise the
 * milliseconds waited.
 */
#include "capture/settle.h"

#include <chrono>
#include <thread>

#include "capture/capture.h"
#include "capture/capture_state.h"
#include "platform/clock.h"

namespace {
constexpr int settle_poll_ms = 15;
}

bool settle_done(double quiet_ms, double elapsed_ms, int32_t calm, int32_t max) {
    return quiet_ms >= calm || elapsed_ms >= max;
}

int32_t capture_settle(int32_t min, int32_t calm, int32_t max) {
    if (gate == nullptr) return -1;
    {
        std::lock_guard<std::mutex> hold(*gate);
        if (!stream_running) return -1;
    }
    double start = uptime_ms();
    // start was taken before this sleep, so min counts toward max.
    if (min >= 1) platform::sleep_milliseconds(min);
    for (;;) {
        double now = uptime_ms();
        double changed_at = 0;
        {
            // Held just for the read, so that the sleep below does not keep the lock from other
            // threads.
            std::lock_guard<std::mutex> hold(*gate);
            changed_at = last_change_ms;
        }
        double elapsed = now - start;
        if (settle_done(now - changed_at, elapsed, calm, max)) return static_cast<int32_t>(elapsed);
        std::this_thread::sleep_for(std::chrono::milliseconds(settle_poll_ms));
    }
}
