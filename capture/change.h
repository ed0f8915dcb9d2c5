// Waiting for the screen to differ from the last shot that this process gave:
// the frames of the stream compared, pixel by pixel, with the frame that
// shot was made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "capture/capture.h"
#include "platform/capture.h"

namespace capture {

// The smallest box that holds every pixel of within whose colour differs
// between before and after (blue, green and red; the fourth byte is
// ignored); none when they are the same there. Both frames have the same
// size, and within lies inside them.
std::optional<platform::FrameBox> changed_box(const platform::Frame& before, const platform::Frame& after,
                                              const platform::FrameBox& within);

// The frame that the shot just given was made from: what capture_change
// compares with. Under gate; the frame it replaces is returned, to be let go
// after the lock.
platform::FrameRef remember_shot_frame(platform::FrameRef frame);

}  // namespace capture
