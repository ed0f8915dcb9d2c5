// A connection of its own with the first seat and one manager of a
// protocol, as the selections and the windows each open one: connected to
// WAYLAND_DISPLAY, both bound after one round trip (null where the
// compositor offers none).
#pragma once

#include <wayland-client.h>

#include <cstdint>

#include "platform/wayland/wayland_connection.h"

namespace wayland {

struct SeatGlobals {
    DisplayRef display;  // null: no compositor answered
    wl_seat* seat = nullptr;
    void* manager = nullptr;  // of the interface asked for, at most at its version
};

SeatGlobals bind_seat_and_manager(const wl_interface* interface, uint32_t version);

}  // namespace wayland
