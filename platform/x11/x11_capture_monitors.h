// The monitors that may be captured, with the ids the capture services give them.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/x11/x11_main_display.h"

namespace x11 {

struct CaptureMonitor {
    uint32_t id = 0;  // 1, 2, ... in the server's order
    MonitorArea area;
    bool main = false;  // the RandR primary, else the first
};

// Every RandR monitor; without RandR or monitors, the whole root as id 1.
std::vector<CaptureMonitor> capture_monitors(xcb_connection_t* connection, const xcb_screen_t* screen);

}  // namespace x11
