// Capture of GNOME's main monitor: the PipeWire stream that the process's
// remote desktop session casts (the pointer drawn in), read on a PipeWire
// thread loop of its own and handed to the capture loop's thread, which
// delivers the newest picture scaled to the configured size, at most at the
// configured rate. The compositor sends a picture only when the screen
// changed, so a still screen costs nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/capture.h"
#include "platform/linux/shared/capture_loop.h"

namespace gnome {

// The loop of the stream whose PipeWire node is node_id: the display id that
// the GNOME backend names its main monitor by. It ends on its own when the
// stream ends (the session closed, the compositor went away).
std::unique_ptr<platform::CaptureLoop> capture_loop(uint32_t node_id, const platform::StreamConfiguration& configuration,
                                                    platform::CaptureSinks sinks);

}  // namespace gnome
