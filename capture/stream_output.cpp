#include "capture/stream_output.h"

#include "capture/capture_state.h"
#include "capture/frame_arrival.h"
#include "capture/frame_intake.h"

void MorvikStreamOutput::stream_did_output(const platform::Sample& sample, platform::OutputType type) {
    take_in_frame(sample, type);
    announce_frame();
}

void MorvikStreamOutput::stream_did_stop(const platform::CaptureError&) {
    platform::StreamRef stopped;
    std::shared_ptr<platform::StreamOutput> its_output;
    {
        std::lock_guard<std::mutex> hold(*gate);
        stream_running = false;
        stopped = std::move(stream_ref);
        its_output = std::move(output_ref);
    }
    // Released outside the lock: taking a stream down waits for its queue,
    // which may itself be waiting for the lock.
}
