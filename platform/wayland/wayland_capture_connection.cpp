#include "platform/wayland/wayland_capture_connection.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "platform/wayland/wayland_capture_errors.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace wayland {

CaptureConnection::~CaptureConnection() {
    if (screencopy_ != nullptr) zwlr_screencopy_manager_v1_destroy(screencopy_);
    if (output_ != nullptr) wl_output_destroy(output_);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) wl_display_disconnect(display_);
}

platform::CaptureResult CaptureConnection::open() {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) return capture_error(CaptureFailure::unreachable);
    registry_ = wl_display_get_registry(display_);
    static const wl_registry_listener listener = {on_global, on_global_remove};
    wl_registry_add_listener(registry_, &listener, this);
    if (wl_display_roundtrip(display_) < 0) return capture_error(CaptureFailure::connection_lost);
    if (screencopy_ == nullptr) return capture_error(CaptureFailure::screencopy_missing);
    if (output_ == nullptr) return capture_error(CaptureFailure::output_gone);
    if (shm_ == nullptr) return capture_error(CaptureFailure::shared_memory);
    return std::nullopt;
}

platform::CaptureResult CaptureConnection::still_there() const {
    if (output_gone_) return capture_error(CaptureFailure::output_gone);
    if (screencopy_gone_) return capture_error(CaptureFailure::screencopy_gone);
    return std::nullopt;
}

void CaptureConnection::on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                  uint32_t version) {
    auto* connection = static_cast<CaptureConnection*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && connection->shm_ == nullptr) {
        connection->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && connection->output_ == nullptr) {
        connection->output_ = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
        connection->output_name_ = name;
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 &&
               connection->screencopy_ == nullptr) {
        connection->screencopy_version_ =
            std::min<uint32_t>(version, static_cast<uint32_t>(zwlr_screencopy_manager_v1_interface.version));
        connection->screencopy_ = static_cast<zwlr_screencopy_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, connection->screencopy_version_));
        connection->screencopy_name_ = name;
    }
}

void CaptureConnection::on_global_remove(void* data, wl_registry*, uint32_t name) {
    auto* connection = static_cast<CaptureConnection*>(data);
    if (connection->output_ != nullptr && name == connection->output_name_) connection->output_gone_ = true;
    if (connection->screencopy_ != nullptr && name == connection->screencopy_name_)
        connection->screencopy_gone_ = true;
}

}  // namespace wayland
