// Capture on X11: the capture loop of one stream (platform/linux/shared/capture_loop.h),
// with a connection of its own on the stream's queue, which makes a frame of
// the monitor whenever DAMAGE, the cursor, pointer motion or a change of the
// monitors say something changed, at most at the configured rate.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/linux/shared/capture_loop.h"

namespace x11 {

// The loop of the monitor with that id (see x11_main_display.h).
std::unique_ptr<platform::CaptureLoop> capture_loop(uint32_t display_id,
                                                    const platform::StreamConfiguration& configuration,
                                                    platform::CaptureSinks sinks);

}  // namespace x11
