// Capture of the main output on Wayland: a frame pump with a connection of
// its own, run on the thread of the stream's queue. It asks the compositor
// for a copy of the output (the pointer drawn in), and once it has one, only
// for the next copy after a change (where the compositor can wait for one), so
// an idle screen costs nothing; a copy that shows nothing new is no frame.
// Frames go out scaled to the configured size, never larger than the output
// in a direction where it is smaller, at most at the configured rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/capture.h"

namespace wayland {

// Where a pump's results go; both run on the pump's thread.
struct CaptureSinks {
    std::function<void(platform::FrameRef)> frame;
    // Once, when the pump ends on its own after it had started: the output,
    // the protocol or the compositor went away. Not called after stop().
    std::function<void(const platform::CaptureError&)> stopped;
};

class CapturePump {
public:
    CapturePump(const platform::StreamConfiguration& configuration, CaptureSinks sinks);
    ~CapturePump();
    CapturePump(const CapturePump&) = delete;
    CapturePump& operator=(const CapturePump&) = delete;

    // Runs on the calling thread until stop() or until the output, the
    // protocol or the compositor goes away. started runs once: when the first
    // frame has gone out, or with the error that prevented it (then run
    // returns at once).
    void run(const std::function<void(platform::CaptureResult)>& started);

    // From any thread. answered runs on the pump's thread once a frame made
    // with the new configuration has gone out, or with the error that ended
    // the pump; a pump that has ended answers on the calling thread.
    void reconfigure(const platform::StreamConfiguration& configuration,
                     std::function<void(platform::CaptureResult)> answered);

    // From any thread: run returns soon, without telling stopped.
    void stop();

    // How many pictures the compositor has copied for us so far, changed or
    // not: what an idle screen costs.
    uint64_t pictures_copied() const { return pictures_copied_.load(); }

private:
    struct Loop;
    friend struct Loop;
    void wake() const;

    CaptureSinks sinks_;
    int wake_fd_ = -1;  // an eventfd that wakes the pump out of its wait
    std::atomic<uint64_t> pictures_copied_{0};

    std::mutex lock_;  // guards what follows
    platform::StreamConfiguration configuration_;
    bool configuration_changed_ = false;
    std::vector<std::function<void(platform::CaptureResult)>> unanswered_;
    bool stopping_ = false;
    bool ended_ = false;
};

}  // namespace wayland
