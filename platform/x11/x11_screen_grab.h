// Reading the pixels of a part of the root window: MIT-SHM when the server
// offers it, plain GetImage otherwise. A segment's first picture is compared
// with what GetImage shows before any is used. A failed SHM grab means a
// second of GetImage, then a new segment; SHM ends for good only where the
// server showed that it cannot share our memory.
//
// The shared memory goes to the server as a file descriptor wherever the
// connection can carry one (MIT-SHM 1.2 over a local socket). Only where it
// cannot does the server get a SysV id, and then only after it has shown that
// the id names our memory: a server in another IPC namespace finds a segment
// of its own under that number, and the pictures it wrote there would land in
// some other process's memory.
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "image/resample.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_main_display.h"

namespace x11 {

enum class ShmTransport {
    none,             // no MIT-SHM on this server
    file_descriptor,  // a memfd passed over the socket
    sysv_id,          // a SysV segment, named by its id
};

// Memory attached on the server under id; detached and unmapped on the way out.
struct ShmSegment {
    xcb_connection_t* connection = nullptr;
    xcb_shm_seg_t id = 0;  // attached on the server while not 0
    uint8_t* memory = nullptr;
    size_t size = 0;
    ShmTransport transport = ShmTransport::none;

    ShmSegment() = default;
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;
    ~ShmSegment();
};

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
