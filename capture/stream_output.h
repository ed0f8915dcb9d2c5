// The one object that receives a stream's frames and its stop notification.
// It has no fields: everything it touches is the shared capture state.
#pragma once

#include "platform/capture.h"

class MorvikStreamOutput final : public platform::StreamOutput {
public:
    // Frame intake, on the capture queue.
    void stream_did_output(const platform::Sample& sample, platform::OutputType type) override;
    // The stream is gone: forget it, keep its last frame.
    void stream_did_stop(const platform::CaptureError& error) override;
};
