// The capture's own connection to the compositor (see wayland_connection.h)
// and what it needs of it: shared memory, the screencopy manager and the
// output to copy, which is watched for going away.
#pragma once

#include <cstdint>

#include "platform/capture.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_main_output.h"

namespace wayland {

class CaptureConnection {
public:
    // Connects to the compositor of WAYLAND_DISPLAY and finds the output whose
    // registry name is output_id, else the main output; the error that
    // prevented it, if any.
    platform::CaptureResult open(uint32_t output_id);

    wl_display* display() const { return connection_->display.get(); }
    wl_shm* shm() const { return connection_->shm.get(); }
    wl_output* output() const { return output_; }
    zwlr_screencopy_manager_v1* screencopy() const { return connection_->screencopy_manager.get(); }
    // The version the manager was bound with.
    uint32_t screencopy_version() const;
    // The output's transform (WL_OUTPUT_TRANSFORM_*) as last told: how its
    // copies are turned from what clients see.
    uint32_t output_transform() const;

    // The error once the output has gone from the compositor.
    platform::CaptureResult still_there() const;
    // The error of a connection that broke, with the compositor's reason
    // where libwayland has one.
    platform::CaptureError broken() const;

private:
    ConnectionRef connection_;
    OutputPlaces places_;  // destroyed before the connection
    const OutputGlobal* output_global() const;

    wl_output* output_ = nullptr;  // owned by the connection while it lasts
    uint32_t output_global_ = 0;
};

}  // namespace wayland
