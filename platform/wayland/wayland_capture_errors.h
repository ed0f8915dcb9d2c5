// The capture's own errors on Wayland, each with its French message.
#pragma once

#include <string>

#include "platform/capture.h"

namespace wayland {

// The failures that the capture itself finds, each with its message; one that
// another piece saw (the connection, the search for the output) comes with
// that piece's message instead.
enum class CaptureFailure {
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
// With the message of the piece that saw it (the connection's, the output
// search's), which says what failed.
platform::CaptureError capture_error(std::string message);

}  // namespace wayland
