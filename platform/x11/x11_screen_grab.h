// Reading the pixels of a part of the root window: MIT-SHM when the server
// offers it (see x11_capture_shm.h), plain GetImage otherwise. A segment's
// first picture is compared with what GetImage shows before any is used. A
// failed SHM grab means a second of GetImage, then a new segment; SHM ends for
// good only where the server showed that it cannot share our memory.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "image/resample.h"

#include "platform/x11/x11_capture_shm.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_main_display.h"

namespace x11 {

struct ScreenGrabber {
    xcb_connection_t* connection = nullptr;
    const xcb_screen_t* screen = nullptr;
    ShmTransport shm = ShmTransport::none;  // none also once SHM proved unusable here
    std::unique_ptr<ShmSegment> segment;    // sized for the last area grabbed
    bool segment_checked = false;           // its picture matched GetImage's
    int mismatches = 0;                     // checks that this segment failed
    std::chrono::steady_clock::time_point shm_retry_at{};  // GetImage only until then
    Reply<xcb_get_image_reply_t> last_image;  // holds GetImage's pixels
    // The pixels of the last grab and the area they show, for regrab_boxes;
    // none after a failed grab.
    uint8_t* picture = nullptr;
    MonitorArea picture_area;
};

// Whether the root's pixels are 32-bit BGRX in memory, the only layout read here.
bool root_is_bgrx(xcb_connection_t* connection, const xcb_screen_t* screen);

ScreenGrabber make_grabber(xcb_connection_t* connection, const xcb_screen_t* screen);

// The area's pixels, rows of area.width * 4 bytes, writable until the next
// grab; nullptr when the server could not deliver them.
uint8_t* grab_area(ScreenGrabber& grabber, const MonitorArea& area);

// Reads only the boxes of the area (in its coordinates, within it) again,
// into the pixels of the last grab, which must have been of the same area:
// those pixels, or nullptr when there are none or a box could not be read
// (then grab the whole area). Each box is a GetImage of its own, all of them
// sent before the first answer is read.
uint8_t* regrab_boxes(ScreenGrabber& grabber, const MonitorArea& area, std::span<const image::PixelBox> boxes);

}  // namespace x11
