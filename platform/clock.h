// Time as the tool keeps it.
#pragma once

#include <cstdint>

namespace platform {

// The raw uptime clock: does not advance while the machine sleeps.
uint64_t uptime_nanoseconds();
// Every pause of the tool goes through here, so a backend can record it.
void sleep_milliseconds(int milliseconds);

}  // namespace platform
