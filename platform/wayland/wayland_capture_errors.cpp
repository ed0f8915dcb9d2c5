/*
 * Turns a CaptureFailure, or a message written elsewhere, into the one CaptureError type, so that
 * the pump passes both on the same way.
 */
#include "platform/wayland/wayland_capture_errors.h"

#include <utility>

#include "platform/messages.h"

namespace wayland {

namespace {

const char* message_of(CaptureFailure failure) {
    // There is no default label, so a compiler that checks enum switches can point out a new
    // enumerator without a case; the return below it serves values outside the list.
    switch (failure) {
    case CaptureFailure::connection_lost:
        return messages::wayland_connection_broken.french;
    case CaptureFailure::output_gone:
        return messages::wayland_captured_screen_gone.french;
    case CaptureFailure::pixel_format:
        return messages::wayland_no_readable_format.french;
    case CaptureFailure::shared_memory:
        return messages::wayland_shared_memory_failed.french;
    case CaptureFailure::picture_unreadable:
        return messages::wayland_copy_unreadable.french;
    case CaptureFailure::copy_refused:
        return messages::wayland_copy_refused.french;
    case CaptureFailure::wake:
        return messages::wayland_stream_wake_failed.french;
    case CaptureFailure::stopped:
        return messages::wayland_stream_stopped.french;
    }
    return messages::wayland_capture_error.french;
}

}  // namespace

platform::CaptureError capture_error(CaptureFailure failure) { return {.message = message_of(failure)}; }

// Taken by value and moved on, so a temporary such as broken_message's result is not copied.
platform::CaptureError capture_error(std::string message) { return {.message = std::move(message)}; }

}  // namespace wayland
