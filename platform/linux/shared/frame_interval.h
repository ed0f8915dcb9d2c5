// The shortest time between two frames of a stream, as its configuration asks.
#pragma once

#include <chrono>

#include "platform/capture.h"

namespace platform {

// Zero (no limit) for a configuration without a positive timescale.
std::chrono::steady_clock::duration frame_interval(const StreamConfiguration& configuration);

}  // namespace platform
