// The stream's frames, made from the screen: what the server says changed
// (damage, a new cursor shape, pointer motion, the monitors), the pointer
// drawn in, and the frame itself: the whole area when nothing is known of what
// changed (the first frame, a new size or area, a server without damage
// regions, most of the screen changed), otherwise only the damaged boxes and
// the pointer's old and new places read again, scaled again and written over a
// copy of the previous frame. Frames come from a small pool and are never
// written once handed out.
#pragma once

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "image/resample.h"
#include "platform/capture.h"
#include "platform/linux/shared/frame_pool.h"
#include "platform/x11/x11_main_display.h"
#include "platform/x11/x11_screen_grab.h"

namespace x11 {

// What tells the loop that the picture may have changed. The monitors'
// notices are those of their layout (x11_main_display.h).
struct ChangeNotices {
    uint8_t damage_event = 0;  // first event code of each extension
    uint8_t xfixes_event = 0;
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

// Reads every pending event and says what they call for; a change of the
// monitors also makes their layout forget them.
Changes drain_events(xcb_connection_t* connection, const ChangeNotices& notices, MonitorLayout& monitors);

// A cursor picture as XFixes hands it over: premultiplied ARGB, one 32-bit
// value per pixel, rows of width values. left and top place its top left
// corner in frame pixels and may lie outside the frame.
struct CursorPicture {
    const uint32_t* argb = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
};

// Composites the cursor over a BGRX frame (rows of stride bytes), clipped to
// the frame. Pure: no X here.
void blend_cursor(uint8_t* pixels, int32_t width, int32_t height, size_t stride, const CursorPicture& cursor);

struct FrameMaker {
    MonitorArea area;  // what the grabber's picture shows, cursor drawn in; empty: nothing kept
    int32_t width = 0;  // of the previous frame
    int32_t height = 0;
    std::optional<image::PixelBox> cursor;  // where the picture has the cursor drawn
    image::ResampleSteps steps;            // of the previous frame's scaling
    platform::FramePoolRef pool = std::make_shared<platform::FramePool>();
    platform::FrameRef previous;
    uint64_t previous_number = 0;  // frames are numbered from 1
    // The boxes that each of the last frames changed, the previous frame's
    // last; none for a frame made whole.
    std::deque<std::optional<std::vector<image::PixelBox>>> history;
};

struct MadeFrame {
    platform::FrameRef frame;  // none when the screen could not be read
    std::optional<std::vector<platform::FrameBox>> changed;
};

// The next frame of area at the configured size (never larger than the
// area), damaged giving what changed on the screen since the previous one
// (area coordinates; none: anything may have), cursor the pointer to draw in
// (none: no pointer).
MadeFrame make_next_frame(FrameMaker& maker, ScreenGrabber& grabber, const MonitorArea& area,
                          const std::optional<std::vector<image::PixelBox>>& damaged, const CursorPicture* cursor,
                          const platform::StreamConfiguration& configuration);

}  // namespace x11
