// The capture stream of the main display: starting it, or enlarging the
// running one, and the one object that receives its frames and its stop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/capture.h"

namespace capture {

// The configuration every start or reconfiguration asks for.
platform::StreamConfiguration stream_configuration(int32_t width, int32_t height);

// Whether a shot of width x height needs ensure_stream, judged on the stream
// as recorded (running, width, height read together under the lock).
bool stream_needs_ensuring(int32_t width, int32_t height);

// Makes sure a stream configured for width x height is running. Returns a
// capture status; on any other than capture_ok the message is in error.
int ensure_stream(int32_t width, int32_t height, char* error, size_t error_size);

class MorvikStreamOutput final : public platform::StreamOutput {
public:
    // Frame intake, on the capture queue.
    void stream_did_output(const platform::Sample& sample, platform::OutputType type) override;
    // The stream is gone: forget it, keep its last frame.
    void stream_did_stop(const platform::CaptureError& error) override;
};

}  // namespace capture
