// Capture of the main output on kwin: a loop with a session bus and a Wayland
// connection of its own, run on the thread of the stream's queue, that takes
// ScreenShot2 pictures (the pointer drawn in when the configuration shows it)
// at most at the configured rate, and never faster than kwin draws; a picture
// that shows nothing new is no frame. kwin tells no client when the screen
// changes, so the loop asks for each picture. Frames go out scaled to the
// configured size, never larger than the output in a direction where it is
// smaller, as the other desktops' frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/capture.h"
#include "platform/linux/shared/capture_loop.h"

namespace kde {

// The loop as the capture module makes it for a stream (platform/linux/shared/capture_loop.h).
std::unique_ptr<platform::CaptureLoop> capture_loop(uint32_t output_id,
                                                    const platform::StreamConfiguration& configuration,
                                                    platform::CaptureSinks sinks);

}  // namespace kde
