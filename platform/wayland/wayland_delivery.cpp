/*
 * Gives input requests their time stamp and turns the outcome of a round trip into an optional
 * failure, empty when it succeeded.
 */
#include "platform/wayland/wayland_delivery.h"

#include <time.h>

namespace wayland {

uint32_t event_time() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Only the low 32 bits are kept, so the stamp wraps to 0 about every 49.7 days.
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

platform::PostFailure delivered(Connection& connection) {
    std::string why;
    if (!round_trip(connection, why)) return why;
    return std::nullopt;
}

}  // namespace wayland
