// State shared between the serve thread, the capture queue and the platform's
// completion handlers, and the one lock that guards it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "capture/luminance_grid.h"
#include "platform/capture.h"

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
