// Starting the capture stream of the main display, or enlarging the running one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/capture.h"

// The configuration every start or reconfiguration asks for.
platform::StreamConfiguration stream_configuration(int32_t width, int32_t height);

// Whether a shot of width x height needs ensure_stream, judged on the stream
// as recorded (running, width, height read together under the lock).
bool stream_needs_ensuring(int32_t width, int32_t height);

// Makes sure a stream configured for width x height is running. Returns a
// capture status; on any other than capture_ok the message is in error.
int ensure_stream(int32_t width, int32_t height, char* error, size_t error_size);
