// What each real backend gives the stream functions of capture.h: the capture
// loop of one stream, which runs on the stream's serial queue with a
// connection of its own. The stream functions are the same for every backend
// (platform/linux/capture_streams.cpp): they run the loop of the desktop that the
// process runs on, named by its table (platform/backend/backend.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/capture.h"

namespace platform {

// Where a loop's results go; both run on the loop's thread.
struct CaptureSinks {
    std::function<void(const Sample&)> frame;
    // Once, when the loop ends on its own after it had started: the screen,
    // the connection or the desktop went away. Not called after stop().
    std::function<void(const CaptureError&)> stopped;
};

class CaptureLoop {
public:
    virtual ~CaptureLoop() = default;

    // Runs on the calling thread until stop() or until the desktop goes
    // away. started runs once: when the first frame has gone out, or with the
    // error that prevented it (then run returns at once).
    virtual void run(const std::function<void(CaptureResult)>& started) = 0;

    // From any thread. answered runs once a frame made with the new
    // configuration has gone out, or with the error that ended the loop; a
    // loop that has ended answers on the calling thread.
    virtual void reconfigure(const StreamConfiguration& configuration,
                             std::function<void(CaptureResult)> answered) = 0;

    // From any thread: run returns soon, without telling stopped.
    virtual void stop() = 0;
};

// The loop of the display with that id (as the desktop's table names its
// displays), not yet running.
using CaptureLoopMaker = std::unique_ptr<CaptureLoop> (*)(uint32_t display_id,
                                                          const StreamConfiguration& configuration,
                                                          CaptureSinks sinks);

}  // namespace platform
