// Which part of the X screen is the main display, and the monitors around it.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace x11 {

// In root-window pixels. Global coordinates are root coordinates minus x, y.
struct MonitorArea {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const MonitorArea&) const = default;
};

struct Monitor {
    uint32_t id = 0;  // 1, 2, ... in the server's order
    MonitorArea area;
    bool main = false;  // the RandR primary, else the first
};

// Every RandR monitor, exactly one of them main; without RandR or monitors,
// the whole root window as monitor 1.
std::vector<Monitor> monitors(xcb_connection_t* connection, const xcb_screen_t* screen);

// The main one's area: the RandR primary monitor, else the first monitor, else
// the whole root window.
MonitorArea main_monitor(xcb_connection_t* connection, const xcb_screen_t* screen);

}  // namespace x11
