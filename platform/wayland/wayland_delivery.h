// What every input request of the virtual devices shares: its time stamp, and
// the round trip after which the compositor has handled it.
#pragma once

#include <cstdint>

#include "platform/events.h"
#include "platform/wayland/wayland_connection.h"

namespace wayland {

// Milliseconds of the monotonic clock, which compositors stamp input with.
uint32_t event_time();

// Why the requests made so far did not reach the compositor; none once it has
// handled them all.
platform::PostFailure delivered(Connection& connection);

}  // namespace wayland
