// The capture's own connection to the compositor and what it needs of it:
// shared memory, the main output and the screencopy manager, watched for
// going away.
#pragma once

#include <cstdint>

#include "capture/platform_capture.h"

struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct zwlr_screencopy_manager_v1;

namespace wayland {

class CaptureConnection {
public:
    CaptureConnection() = default;
    ~CaptureConnection();
    CaptureConnection(const CaptureConnection&) = delete;
    CaptureConnection& operator=(const CaptureConnection&) = delete;

    // Connects to the compositor of WAYLAND_DISPLAY; the error that prevented it, if any.
    platform::CaptureResult open();

    wl_display* display() const { return display_; }
    wl_shm* shm() const { return shm_; }
    wl_output* output() const { return output_; }
    zwlr_screencopy_manager_v1* screencopy() const { return screencopy_; }
    uint32_t screencopy_version() const { return screencopy_version_; }

    // The error when the output or the screencopy manager has gone away.
    platform::CaptureResult still_there() const;

private:
    static void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void on_global_remove(void* data, wl_registry* registry, uint32_t name);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_output* output_ = nullptr;
    uint32_t output_name_ = 0;
    bool output_gone_ = false;
    zwlr_screencopy_manager_v1* screencopy_ = nullptr;
    uint32_t screencopy_name_ = 0;
    uint32_t screencopy_version_ = 0;
    bool screencopy_gone_ = false;
};

}  // namespace wayland
