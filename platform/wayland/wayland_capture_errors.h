// The capture's errors on Wayland: one domain, a code and a French message each.
#pragma once

#include "capture/platform_capture.h"

namespace wayland {

enum class CaptureFailure : int64_t {
    unreachable = 1,
    connection_lost,
    screencopy_missing,
    output_gone,
    screencopy_gone,
    pixel_format,
    shared_memory,
    copy_refused,
    wake,
    stopped,
};

platform::CaptureError capture_error(CaptureFailure failure);

}  // namespace wayland
