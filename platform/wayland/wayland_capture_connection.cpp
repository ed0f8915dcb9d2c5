/*
 * Opens a compositor connection, settles on one output and then answers questions about it by
 * looking its registry name up in the connection's current list. open comes first and must
 * succeed, since the other methods dereference what it sets. A removal read during dispatch takes
 * the output off that list, and the next still_there reports it as an error.
 */
#include "platform/wayland/wayland_capture_connection.h"

#include <algorithm>
#include <string>

#include "platform/wayland/wayland_capture_errors.h"

namespace wayland {

platform::CaptureResult CaptureConnection::open(uint32_t output_id) {
    std::string why;
    connection_ = connect_compositor(
        nullptr, {Protocol::shm, Protocol::output, Protocol::xdg_output, Protocol::screencopy}, why);
    if (!connection_) return capture_error(why);
    // The desktop names its displays by these registry names, which stay the
    // same for every client while the output lasts.
    for (const std::unique_ptr<OutputGlobal>& global : connection_->outputs)
        if (output_id != 0 && global->global == output_id) {
            output_ = global->output.get();
            output_global_ = output_id;
        }
    if (output_ == nullptr) {
        std::optional<MainOutput> main = main_output(*connection_, places_, why);
        if (!main) return capture_error(why);
        output_ = main->output;
        output_global_ = main->global;
    }
    return std::nullopt;
}

uint32_t CaptureConnection::screencopy_version() const {
    return zwlr_screencopy_manager_v1_get_version(connection_->screencopy_manager.get());
}

// Searches by registry name at each call instead of keeping a pointer, because the removal handler
// destroys the OutputGlobal and its wl_output with it. After a null here, output_ no longer points
// at a live object.
const OutputGlobal* CaptureConnection::output_global() const {
    for (const std::unique_ptr<OutputGlobal>& global : connection_->outputs)
        if (global->global == output_global_) return global.get();
    return nullptr;
}

uint32_t CaptureConnection::output_transform() const {
    const OutputGlobal* global = output_global();
    if (global == nullptr) return WL_OUTPUT_TRANSFORM_NORMAL;
    return global->transform;
}

platform::CaptureResult CaptureConnection::still_there() const {
    if (output_global() == nullptr) return capture_error(CaptureFailure::output_gone);
    return std::nullopt;
}

platform::CaptureError CaptureConnection::broken() const {
    // A hang-up seen before libwayland read it has no error of its own yet.
    if (wl_display_get_error(display()) == 0) return capture_error(CaptureFailure::connection_lost);
    return capture_error(broken_message(*connection_));
}

}  // namespace wayland
