// Which part of the X screen is the main display, the monitors around it, and
// the desktop's global coordinates in the X root window's pixels.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/desktop.h"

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
// the whole root window as monitor 1. One round trip.
std::vector<Monitor> monitors(xcb_connection_t* connection, const xcb_screen_t* screen);

// The monitors of one connection as last read, kept until the server tells
// that they changed, so that input costs no RandR round trip. Every event of
// the connection goes through note_monitor_event before the layout is used.
struct MonitorLayout {
    std::vector<Monitor> monitors;  // empty: to be read at the next use
    bool watching = false;          // the notices are asked for
    uint8_t randr_event = 0;        // RandR's first event code; 0 without RandR
};

// Forgets the layout when the event tells of a change: RRSetMonitor and
// RRDeleteMonitor tell it with a ConfigureNotify of the root, a new screen
// size, CRTC, output or primary output with RandR's own notices.
void note_monitor_event(MonitorLayout& layout, const xcb_generic_event_t& event);

// The layout, read (one round trip) only when not known: the first time on
// a connection, and after a change notice.
const std::vector<Monitor>& current_monitors(xcb_connection_t* connection, const xcb_screen_t* screen,
                                             MonitorLayout& layout);
MonitorArea current_main_monitor(xcb_connection_t* connection, const xcb_screen_t* screen, MonitorLayout& layout);

struct RootPoint {
    int16_t x = 0;
    int16_t y = 0;
};

// One point is one pixel; global coordinates start at the main monitor's
// origin. Each coordinate is rounded to the nearest pixel and held to the 16-bit
// range of X coordinates; one that is not a number counts as 0, as text that is
// no number does.
RootPoint to_root(platform::Point global, const MonitorArea& main);

}  // namespace x11
