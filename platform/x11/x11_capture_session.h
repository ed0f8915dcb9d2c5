// One capture stream's state, shared by the stream object (serve thread,
// completion handlers) and its capture loop (the stream's serial queue).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/capture.h"

namespace x11 {

struct CaptureSession {
    CaptureSession();
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    uint32_t display_id = 0;
    std::shared_ptr<platform::StreamOutput> delegate;
    std::shared_ptr<platform::StreamOutput> output;

    std::mutex lock;  // guards what follows
    platform::StreamConfiguration configuration;
    // The handlers of reconfigurations not answered yet: the loop answers them
    // once it has delivered a frame made with the new configuration.
    std::vector<std::function<void(platform::CaptureResult)>> pending_updates;
    bool configuration_changed = false;
    bool stopping = false;
    bool loop_ended = false;

    // Written to wake the loop out of its wait (eventfd).
    int wake_fd = -1;
    void wake() const;
};

// The capture loop of a started stream; runs on the stream's queue until the
// stream goes or the X server does. started runs once the capture is set up,
// or with the error that prevented it.
void run_capture(const std::shared_ptr<CaptureSession>& session, std::function<void(platform::CaptureResult)> started);

}  // namespace x11
