// What the server tells the capture loop: that the picture may have changed
// (damage, a new cursor shape, pointer motion), or that the monitors did.
#pragma once

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "image/resample.h"
#include "platform/x11/x11_main_display.h"

namespace x11 {

struct ChangeNotices {
    uint8_t damage_event = 0;  // first event code of each extension
    uint8_t xfixes_event = 0;
    uint8_t randr_event = 0;
    uint8_t xinput_opcode = 0;
    xcb_damage_damage_t damage = 0;
    // Receives what the damage covered when it is taken off (XFixes 2 and
    // later), so that only that part of the screen is read again.
    xcb_xfixes_region_t damaged = 0;
};

// Asks for the notices on the root window. False without DAMAGE: then there
// is no way to wait for changes, so no capture.
bool watch_for_changes(xcb_connection_t* connection, const xcb_screen_t* screen, ChangeNotices& notices);

struct Changes {
    bool picture = false;   // a new frame is due
    bool monitors = false;  // the monitors are to be read again
};

// Takes the damage so far off, so that later drawing raises a new notice, and
// says where it was: its boxes within area, in the area's coordinates; none
// where the server cannot tell (then anything may have changed).
std::optional<std::vector<image::PixelBox>> take_damage(xcb_connection_t* connection, const ChangeNotices& notices,
                                                        const MonitorArea& area);

// Reads every pending event and says what they call for.
Changes drain_events(xcb_connection_t* connection, const ChangeNotices& notices);

}  // namespace x11
