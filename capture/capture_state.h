// State shared between the serve thread, the capture queue and the platform's
// completion handlers, the one lock that guards it, and the wait for the
// first frame, woken by the frame itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "capture/frame_intake.h"
#include "platform/capture.h"

namespace capture {

// Created once by capture_init and never destroyed.
extern std::mutex* gate;

// Under gate:
extern platform::StreamRef stream_ref;                    // the recorded stream
extern std::shared_ptr<platform::StreamOutput> output_ref;  // its output object
extern platform::FrameRef latest;                         // newest complete frame
extern double last_change_ms;                             // when a frame last differed
extern bool stream_running;                               // started, not reported stopped
extern int32_t stream_w;                                  // size last configured
extern int32_t stream_h;

// On the capture queue only, without the lock: the samples of the previous
// frame, and whether there was one.
extern LuminanceGrid previous_grid;
extern bool previous_grid_ready;

// The uptime clock in milliseconds, fractions kept.
double uptime_ms();

// Wakes whoever waits for a frame; called once a frame has been put in latest.
void announce_frame();

// Waits until latest holds a frame, at most limit; hold is gate, held on
// entry and on return, let go while asleep. True when there is a frame.
bool wait_for_latest(std::unique_lock<std::mutex>& hold, std::chrono::milliseconds limit);

// Waits until latest holds another frame than seen, at most until deadline;
// hold as for wait_for_latest. True when it does.
bool wait_for_frame_after(std::unique_lock<std::mutex>& hold, const platform::FrameRef& seen,
                          std::chrono::steady_clock::time_point deadline);

}  // namespace capture
