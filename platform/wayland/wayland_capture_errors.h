// The capture's own errors on Wayland, each with its French message.
#pragma once

#include <string>

#include "platform/capture.h"

namespace wayland {

enum class CaptureFailure {
    unreachable,  // no compositor, or one without the protocols
    no_output,
    connection_lost,
    output_gone,
    pixel_format,
    shared_memory,
    picture_unreadable,
    copy_refused,
    wake,
    stopped,
};

// With the failure's own message.
platform::CaptureError capture_error(CaptureFailure failure);
// With the message of the piece that saw it (the connection's), or the
// failure's own where that piece had none.
platform::CaptureError capture_error(CaptureFailure failure, std::string message);

}  // namespace wayland
