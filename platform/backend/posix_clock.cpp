// The clock of every backend but the simulated one: the raw monotonic clock
// stands for the uptime clock (it does not advance while the machine is
// suspended and is not slewed), and pauses are plain sleeps.
#include "platform/backend/posix_clock.h"

#include <time.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace platform {

uint64_t uptime_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void sleep_for(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
