// Reading the pixels of a part of the root window: MIT-SHM when the server
// offers it, plain GetImage otherwise (and for good after SHM failed once).
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_main_display.h"

namespace x11 {

// A shared memory segment attached to the server, detached and freed on the way out.
struct ShmSegment {
    xcb_connection_t* connection = nullptr;
    xcb_shm_seg_t id = 0;
    uint8_t* memory = nullptr;
    size_t size = 0;

    ShmSegment() = default;
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;
    ~ShmSegment();
};

struct ScreenGrabber {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    bool shm_usable = false;
    std::unique_ptr<ShmSegment> segment;     // sized for the last area grabbed
    Reply<xcb_get_image_reply_t> last_image;  // holds GetImage's pixels
};

// Whether the root's pixels are 32-bit BGRX in memory, the only layout read here.
bool root_is_bgrx(xcb_connection_t* connection, const xcb_screen_t* screen);

ScreenGrabber make_grabber(xcb_connection_t* connection, const xcb_screen_t* screen);

// The area's pixels, rows of area.width * 4 bytes, writable until the next
// grab; nullptr when the server could not deliver them.
uint8_t* grab_area(ScreenGrabber& grabber, const MonitorArea& area);

}  // namespace x11
