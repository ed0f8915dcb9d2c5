// The raw monotonic clock stands for the uptime clock: it does not advance
// while the machine is suspended and is not slewed.
#include <time.h>

#include "input/platform_events.h"

namespace platform {

uint64_t uptime_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace platform
