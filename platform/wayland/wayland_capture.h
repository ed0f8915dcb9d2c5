// Capture of an output on Wayland (the main one unless told which): a frame
// pump with a connection of its own, run on the thread of the stream's queue.
// It asks the compositor for a copy of the output (the pointer drawn in), and
// once it has one, only for the next copy after a change (where the
// compositor can wait for one), so an idle screen costs nothing; a copy that
// shows nothing new is no frame.
// Frames go out scaled to the configured size, never larger than the output
// in a direction where it is smaller, at most at the configured rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/capture.h"
#include "platform/linux/shared/capture_loop.h"
#include "platform/linux/shared/capture_loop_requests.h"

namespace wayland {

// The capture loop of one stream (platform/linux/shared/capture_loop.h). It ends on its
// own when the output, the protocol or the compositor goes away.
class CapturePump final : public platform::CaptureLoop {
public:
    // output_id: the registry's name of the wl_output global to copy; where
    // the compositor has no such output (0, or one gone since), the main
    // output (wayland_main_output.h).
    CapturePump(uint32_t output_id, const platform::StreamConfiguration& configuration, platform::CaptureSinks sinks);
    CapturePump(const CapturePump&) = delete;
    CapturePump& operator=(const CapturePump&) = delete;

    void run(const std::function<void(platform::CaptureResult)>& started) override;
    void reconfigure(const platform::StreamConfiguration& configuration,
                     std::function<void(platform::CaptureResult)> answered) override;
    void stop() override;

    // How many pictures the compositor has copied for us so far, changed or
    // not: what an idle screen costs.
    uint64_t pictures_copied() const { return pictures_copied_.load(); }

private:
    struct Loop;
    friend struct Loop;

    const uint32_t output_id_;
    const platform::CaptureSinks sinks_;
    platform::LoopRequests requests_;
    std::atomic<uint64_t> pictures_copied_{0};
};

// The pump as the capture module makes it for a stream.
std::unique_ptr<platform::CaptureLoop> capture_loop(uint32_t output_id,
                                                    const platform::StreamConfiguration& configuration,
                                                    platform::CaptureSinks sinks);

}  // namespace wayland
