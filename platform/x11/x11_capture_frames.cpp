#include "platform/x11/x11_capture_frames.h"

#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/x11/x11_connection.h"

namespace x11 {

namespace {

bool extension_present(xcb_connection_t* connection, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(connection, extension);
    return reply != nullptr && reply->present;
}

}  // namespace

// Damage on the root reports drawing anywhere; XFixes reports a new cursor
// shape and XInput raw motion a moved pointer, which the server draws without
// damage; XInput's crossings of the root a pointer that came from another
// screen of the display or went to one (a warp, with no raw motion).
bool watch_for_changes(xcb_connection_t* connection, const xcb_screen_t* screen, ChangeNotices& notices) {
    for (xcb_extension_t* extension : {&xcb_damage_id, &xcb_xfixes_id, &xcb_input_id})
        xcb_prefetch_extension_data(connection, extension);
    if (!extension_present(connection, &xcb_damage_id)) return false;
    Reply<xcb_damage_query_version_reply_t> damage_version(
        xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    if (!damage_version) return false;
    notices.damage_event = xcb_get_extension_data(connection, &xcb_damage_id)->first_event;
    notices.damage = xcb_generate_id(connection);
    xcb_damage_create(connection, notices.damage, screen->root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);

    if (extension_present(connection, &xcb_xfixes_id)) {
        Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr));
        if (version) {
            notices.xfixes_event = xcb_get_extension_data(connection, &xcb_xfixes_id)->first_event;
            xcb_xfixes_select_cursor_input(connection, screen->root, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
        }
        if (version && version->major_version >= 2) {
            notices.damaged = xcb_generate_id(connection);
            xcb_xfixes_create_region(connection, notices.damaged, 0, nullptr);
        }
    }
    if (extension_present(connection, &xcb_input_id)) {
        Reply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 0), nullptr));
        if (version && version->major_version >= 2) {
            notices.xinput_opcode = xcb_get_extension_data(connection, &xcb_input_id)->major_opcode;
            struct {
                xcb_input_event_mask_t head;
                uint32_t mask;
            } motion = {{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                        XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_ENTER |
                            XCB_INPUT_XI_EVENT_MASK_LEAVE};
            xcb_input_xi_select_events(connection, screen->root, 1, &motion.head);
        }
    }
    xcb_flush(connection);
    return true;
}

std::optional<std::vector<image::PixelBox>> take_damage(xcb_connection_t* connection, const ChangeNotices& notices,
                                                        const MonitorArea& area) {
    if (notices.damaged == 0) {
        xcb_damage_subtract(connection, notices.damage, XCB_NONE, XCB_NONE);
        return std::nullopt;
    }
    xcb_damage_subtract(connection, notices.damage, XCB_NONE, notices.damaged);
    Reply<xcb_xfixes_fetch_region_reply_t> region(
        xcb_xfixes_fetch_region_reply(connection, xcb_xfixes_fetch_region(connection, notices.damaged), nullptr));
    if (!region) return std::nullopt;
    const xcb_rectangle_t* rectangles = xcb_xfixes_fetch_region_rectangles(region.get());
    int count = xcb_xfixes_fetch_region_rectangles_length(region.get());
    std::vector<image::PixelBox> boxes;
    for (int i = 0; i < count; ++i) {
        const xcb_rectangle_t& r = rectangles[i];
        int32_t left = std::max<int32_t>(r.x, area.x), top = std::max<int32_t>(r.y, area.y);
        int32_t right = std::min<int32_t>(r.x + r.width, area.x + area.width);
        int32_t bottom = std::min<int32_t>(r.y + r.height, area.y + area.height);
        if (left < right && top < bottom) boxes.push_back({left - area.x, top - area.y, right - left, bottom - top});
    }
    return boxes;
}

Changes drain_events(xcb_connection_t* connection, const ChangeNotices& notices, MonitorLayout& monitors) {
    Changes changes;
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
        uint8_t type = event->response_type & 0x7F;
        if (type == 0) continue;  // an error of a request sent without a check
        if (type == notices.damage_event + XCB_DAMAGE_NOTIFY) changes.picture = true;
        if (notices.xfixes_event != 0 && type == notices.xfixes_event + XCB_XFIXES_CURSOR_NOTIFY) changes.picture = true;
        if (type == XCB_GE_GENERIC && notices.xinput_opcode != 0 &&
            reinterpret_cast<xcb_ge_generic_event_t*>(event.get())->extension == notices.xinput_opcode)
            changes.picture = true;
        note_monitor_event(monitors, *event);
        if (monitors.monitors.empty()) changes.monitors = true;
    }
    return changes;
}

void blend_cursor(uint8_t* pixels, int32_t width, int32_t height, size_t stride, const CursorPicture& cursor) {
    if (pixels == nullptr || cursor.argb == nullptr) return;
    int32_t first_x = std::max(0, -cursor.left), first_y = std::max(0, -cursor.top);
    int32_t end_x = std::min(cursor.width, width - cursor.left), end_y = std::min(cursor.height, height - cursor.top);
    for (int32_t cy = first_y; cy < end_y; ++cy) {
        const uint32_t* source = cursor.argb + static_cast<size_t>(cy) * static_cast<size_t>(cursor.width);
        uint8_t* row = pixels + static_cast<size_t>(cursor.top + cy) * stride;
        for (int32_t cx = first_x; cx < end_x; ++cx) {
            uint32_t argb = source[cx];
            uint32_t alpha = argb >> 24;
            if (alpha == 0) continue;
            uint8_t* pixel = row + static_cast<size_t>(cursor.left + cx) * 4;
            uint32_t keep = 255 - alpha;
            // Premultiplied: the cursor's colour is added to what shows through.
            for (int channel = 0; channel < 3; ++channel) {
                uint32_t over = (argb >> (8 * channel)) & 0xFF;
                uint32_t blended = over + (pixel[channel] * keep + 127) / 255;
                pixel[channel] = static_cast<uint8_t>(std::min<uint32_t>(blended, 255));
            }
        }
    }
}

namespace {

// Beyond an eighth of the area changed, one grab of the whole area costs
// the server less than a GetImage per box; so it does against many requests
// of a few pixels each.
constexpr int64_t regrab_share = 8;
constexpr size_t regrab_boxes_max = 64;
// Beyond half of it, or a few hundred boxes, scaling the whole costs less
// than box by box.
constexpr int64_t partial_share = 2;
constexpr size_t partial_boxes_max = 256;
// Frames whose changed boxes are remembered, for pooled frames to catch up.
constexpr size_t history_length = 8;

int64_t covered(const std::vector<image::PixelBox>& boxes) {
    int64_t sum = 0;
    for (const image::PixelBox& box : boxes) sum += int64_t{box.width} * box.height;
    return sum;
}

std::optional<image::PixelBox> cursor_box(const CursorPicture& cursor, const MonitorArea& area) {
    int32_t left = std::max(cursor.left, 0), top = std::max(cursor.top, 0);
    int32_t right = std::min(cursor.left + cursor.width, area.width);
    int32_t bottom = std::min(cursor.top + cursor.height, area.height);
    if (left >= right || top >= bottom) return std::nullopt;
    return image::PixelBox{left, top, right - left, bottom - top};
}

void copy_box(const uint8_t* from, size_t from_stride, uint8_t* to, size_t to_stride, const image::PixelBox& box) {
    size_t offset = static_cast<size_t>(box.x) * 4, row = static_cast<size_t>(box.width) * 4;
    for (int32_t y = box.y; y < box.y + box.height; ++y)
        std::memcpy(to + static_cast<size_t>(y) * to_stride + offset, from + static_cast<size_t>(y) * from_stride + offset,
                    row);
}

// Makes a pooled frame (handed out before as frame number) show what the
// previous frame shows: only the boxes that the frames since changed when
// they are all remembered, else all of it.
void catch_up(const FrameMaker& maker, platform::Frame& frame, uint64_t number) {
    const platform::Frame& previous = *maker.previous;
    uint64_t behind = maker.previous_number - number;
    bool known = number != 0 && behind <= maker.history.size();
    size_t first = known ? maker.history.size() - behind : 0;
    for (size_t i = first; known && i < maker.history.size(); ++i) known = maker.history[i].has_value();
    if (!known) {
        std::memcpy(frame.storage.get(), previous.pixels(), previous.stride * static_cast<size_t>(previous.height));
        return;
    }
    for (size_t i = first; i < maker.history.size(); ++i)
        for (const image::PixelBox& box : *maker.history[i])
            copy_box(previous.pixels(), previous.stride, frame.storage.get(), frame.stride, box);
}

// Scales the picture into frame: only what the changed boxes of the picture
// reach, when they are given and the previous scaling can be carried on,
// else all of it. touched: the boxes of frame written, none when all was.
bool scale_into(FrameMaker& maker, const uint8_t* pixels, const MonitorArea& area, platform::Frame& frame,
                const std::optional<std::vector<image::PixelBox>>& changed,
                std::optional<std::vector<image::PixelBox>>& touched) {
    image::SourcePixels source{pixels, area.width, area.height, static_cast<size_t>(area.width) * 4};
    image::TargetPixels target{frame.storage.get(), frame.width, frame.height, frame.stride};
    bool same_size = frame.width == area.width && frame.height == area.height;
    touched.reset();
    if (changed && same_size) {
        for (const image::PixelBox& box : *changed) copy_box(source.pixels, source.stride, target.pixels, target.stride, box);
        touched = *changed;
        return true;
    }
    if (changed) {
        std::vector<image::PixelBox> reached;
        if (image::resample_bgra_changed(source, target, *changed, maker.steps, reached)) {
            touched = std::move(reached);
            return true;
        }
    }
    if (!same_size) return image::resample_bgra(source, target, maker.steps);
    std::memcpy(target.pixels, source.pixels, source.stride * static_cast<size_t>(area.height));
    return true;
}

}  // namespace

MadeFrame make_next_frame(FrameMaker& maker, ScreenGrabber& grabber, const MonitorArea& area,
                          const std::optional<std::vector<image::PixelBox>>& damaged, const CursorPicture* cursor,
                          const platform::StreamConfiguration& configuration) {
    int32_t width = std::min(configuration.width, area.width), height = std::min(configuration.height, area.height);
    std::optional<image::PixelBox> drawn = cursor ? cursor_box(*cursor, area) : std::nullopt;
    int64_t area_pixels = int64_t{area.width} * area.height;

    // The boxes of the picture to read again: the damage, and the cursor's
    // old and new places, so that it is drawn over fresh pixels.
    std::optional<std::vector<image::PixelBox>> changed;
    if (damaged && maker.previous && maker.area == area && maker.width == width && maker.height == height) {
        changed = *damaged;
        if (maker.cursor) changed->push_back(*maker.cursor);
        if (drawn) changed->push_back(*drawn);
        if (covered(*changed) * partial_share > area_pixels || changed->size() > partial_boxes_max) changed.reset();
    }
    if (changed && changed->empty()) return {maker.previous, std::vector<platform::FrameBox>{}};

    uint8_t* pixels = nullptr;
    if (changed && covered(*changed) * regrab_share <= area_pixels && changed->size() <= regrab_boxes_max)
        pixels = regrab_boxes(grabber, area, *changed);
    if (pixels == nullptr) pixels = grab_area(grabber, area);
    maker.area = pixels != nullptr ? area : MonitorArea{};
    if (pixels == nullptr) return {};
    if (cursor) blend_cursor(pixels, area.width, area.height, static_cast<size_t>(area.width) * 4, *cursor);
    maker.cursor = drawn;

    platform::FramePool::Returned pooled = platform::take_from_pool(*maker.pool, width, height);
    if (changed) catch_up(maker, *pooled.frame, pooled.number);
    std::optional<std::vector<image::PixelBox>> touched;
    if (!scale_into(maker, pixels, area, *pooled.frame, changed, touched)) {
        maker.area = {};
        return {};
    }
    maker.width = width;
    maker.height = height;
    maker.history.push_back(touched);
    if (maker.history.size() > history_length) maker.history.pop_front();
    maker.previous = platform::hand_out(maker.pool, std::move(pooled.frame), ++maker.previous_number);

    MadeFrame made{maker.previous, std::nullopt};
    if (touched) {
        made.changed.emplace();
        for (const image::PixelBox& box : *touched) made.changed->push_back({box.x, box.y, box.width, box.height});
    }
    return made;
}

}  // namespace x11
