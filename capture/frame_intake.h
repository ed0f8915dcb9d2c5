// Every frame of the stream passes here, on the capture queue.
#pragma once

#include "platform/capture.h"

// Keeps a complete frame as the newest one and, when it differs enough from
// the previous frame, stamps the time of the change.
void take_in_frame(const platform::Sample& sample, platform::OutputType type);
