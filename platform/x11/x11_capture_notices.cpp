/*
 * Subscribes one X connection to the events that mean a captured picture or the monitor layout may
 * be out of date, then sorts what arrives. watch_for_changes must run first: it fills the
 * ChangeNotices from which the other two functions learn event codes, the damage object and the
 * region. drain_events turns queued events into two flags, while take_damage empties the damage
 * object, without which the server would send no further damage event.
 */
#include "platform/x11/x11_capture_notices.h"

#include <xcb/randr.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_main_display.h"

namespace x11 {

namespace {

bool extension_present(xcb_connection_t* connection, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(connection, extension);
    return reply != nullptr && reply->present;
}

}  // namespace

// Damage on the root reports drawing anywhere; XFixes reports a new cursor
// shape and XInput raw motion a moved pointer, which the server draws without
// damage. A monitor that is declared, moved or resized changes no pixel:
// RRSetMonitor tells it with a ConfigureNotify of the root, outputs and CRTCs
// with RandR's own notices.
bool watch_for_changes(xcb_connection_t* connection, const xcb_screen_t* screen, ChangeNotices& notices) {
    // All four queries leave together, so the blocking lookups below share one round trip instead
    // of waiting for four.
    for (xcb_extension_t* extension : {&xcb_damage_id, &xcb_xfixes_id, &xcb_input_id, &xcb_randr_id})
        xcb_prefetch_extension_data(connection, extension);
    if (!extension_present(connection, &xcb_damage_id)) return false;
    Reply<xcb_damage_query_version_reply_t> damage_version(
        xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    if (!damage_version) return false;
    notices.damage_event = xcb_get_extension_data(connection, &xcb_damage_id)->first_event;
    notices.damage = xcb_generate_id(connection);
    // The non-empty level sends one event when damage goes from empty to not empty, however much
    // is drawn after it, until take_damage subtracts.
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
            // XInput 2 events share one generic event code, so they are told apart by major opcode
            // and not by a first event code.
            notices.xinput_opcode = xcb_get_extension_data(connection, &xcb_input_id)->major_opcode;
            // The request takes the mask words straight after the head, so mask must stay next to
            // it; the 1 in head counts one 32-bit word.
            struct {
                xcb_input_event_mask_t head;
                uint32_t mask;
            } motion = {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
            xcb_input_xi_select_events(connection, screen->root, 1, &motion.head);
        }
    }
    // RandR's version was stated when the monitors were first read.
    notices.randr_event = select_monitor_notices(connection, screen);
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
    // The damage is already gone from the server's object here, so the caller must take nullopt as
    // everything changed; an empty list means that nothing within area did.
    if (!region) return std::nullopt;
    const xcb_rectangle_t* rectangles = xcb_xfixes_fetch_region_rectangles(region.get());
    int count = xcb_xfixes_fetch_region_rectangles_length(region.get());
    std::vector<image::PixelBox> boxes;
    for (int i = 0; i < count; ++i) {
        const xcb_rectangle_t& r = rectangles[i];
        // Clips to the area, then shifts to its origin: with area x 1920 and width 1920, a
        // rectangle at 1900 of width 100 gives left 1920 and right 2000, so the box starts at 0
        // and is 80 wide.
        int32_t left = std::max<int32_t>(r.x, area.x), top = std::max<int32_t>(r.y, area.y);
        int32_t right = std::min<int32_t>(r.x + r.width, area.x + area.width);
        int32_t bottom = std::min<int32_t>(r.y + r.height, area.y + area.height);
        if (left < right && top < bottom) boxes.push_back({left - area.x, top - area.y, right - left, bottom - top});
    }
    return boxes;
}

Changes drain_events(xcb_connection_t* connection, const ChangeNotices& notices) {
    Changes changes;
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
        // The top bit marks events that a client sent through SendEvent: code 35 would arrive as
        // 163 and is masked back to 35.
        uint8_t type = event->response_type & 0x7F;
        if (type == 0) continue;  // an error of a request sent without a check
        if (type == notices.damage_event + XCB_DAMAGE_NOTIFY) changes.picture = true;
        if (notices.xfixes_event != 0 && type == notices.xfixes_event + XCB_XFIXES_CURSOR_NOTIFY) changes.picture = true;
        if (type == XCB_GE_GENERIC && notices.xinput_opcode != 0 &&
            reinterpret_cast<xcb_ge_generic_event_t*>(event.get())->extension == notices.xinput_opcode)
            changes.picture = true;
        if (is_monitor_notice(notices.randr_event, *event)) changes.monitors = true;
    }
    return changes;
}

}  // namespace x11
