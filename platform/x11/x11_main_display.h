// Which part of the X screen is the main display.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace x11 {

// In root-window pixels. Global coordinates are root coordinates minus x, y.
struct MonitorArea {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The RandR primary monitor, else the first monitor, else the whole root window.
MonitorArea main_monitor(xcb_connection_t* connection, const xcb_screen_t* screen);

}  // namespace x11
