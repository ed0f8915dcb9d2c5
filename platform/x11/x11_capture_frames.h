// The stream's frames, made from the screen: the whole area when nothing is
// known of what changed (the first frame, a new size or area, a server
// without damage regions, most of the screen changed), otherwise only the
// damaged boxes and the pointer's old and new places read again, scaled again
// and written over a copy of the previous frame. Frames come from a small
// pool and are never written once handed out.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/capture.h"
#include "image/resample.h"
#include "platform/posix/frame_pool.h"
#include "platform/x11/x11_cursor_blend.h"
#include "platform/x11/x11_main_display.h"
#include "platform/x11/x11_screen_grab.h"

namespace x11 {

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
