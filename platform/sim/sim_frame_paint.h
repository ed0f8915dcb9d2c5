// The pictures of the simulated screen.
#pragma once

#include "platform/capture.h"
#include "platform/sim/sim_capture_script.h"

namespace sim {

// A width x height frame showing what the item asks for (grey, solid, quads, cells).
platform::FrameRef paint_frame(const FrameItem& item, int32_t width, int32_t height);

}  // namespace sim
