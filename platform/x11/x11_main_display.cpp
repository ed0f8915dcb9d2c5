#include "platform/x11/x11_main_display.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/x11/x11_connection.h"

namespace x11 {

namespace {

// Asks for the root's notices of a change of the monitors: ConfigureNotify
// (RRSetMonitor and RRDeleteMonitor tell it so) and, where RandR is present,
// its screen, CRTC and output notices. RandR's first event code, or 0.
uint8_t select_monitor_notices(xcb_connection_t* connection, const xcb_screen_t* screen) {
    uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &structure);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (randr == nullptr || !randr->present) return 0;
    xcb_randr_select_input(connection, screen->root,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    return randr->first_event;
}

// Whether the event is one of those notices.
bool is_monitor_notice(uint8_t randr_event, const xcb_generic_event_t& event) {
    uint8_t type = event.response_type & 0x7F;
    if (type == XCB_CONFIGURE_NOTIFY) return true;
    return randr_event != 0 &&
           (type == randr_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randr_event + XCB_RANDR_NOTIFY);
}

// Asks for the notices that note_monitor_event reads. Sent before the
// monitors are asked for, so that a change the answer misses still raises a
// notice.
void watch_monitors(xcb_connection_t* connection, const xcb_screen_t* screen, MonitorLayout& layout) {
    layout.randr_event = select_monitor_notices(connection, screen);
    layout.watching = true;
}

// With a layout that is not watched yet, asks for its notices on the way.
std::vector<Monitor> read_monitors(xcb_connection_t* connection, const xcb_screen_t* screen,
                                   MonitorLayout* to_watch) {
    std::vector<Monitor> found;
    // The root's size as it is now: the connection's setup data keeps the size
    // it had when the connection opened.
    xcb_get_geometry_cookie_t root_cookie = xcb_get_geometry(connection, screen->root);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    bool has_randr = randr != nullptr && randr->present;
    if (has_randr) {
        // A client states its RandR version before using 1.5's monitors; sent
        // with the query itself, it costs no extra round trip.
        xcb_randr_query_version_cookie_t version_cookie = xcb_randr_query_version(connection, 1, 5);
        if (to_watch != nullptr) watch_monitors(connection, screen, *to_watch);
        xcb_randr_get_monitors_cookie_t monitors_cookie = xcb_randr_get_monitors(connection, screen->root, 1);
        Reply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(connection, version_cookie, nullptr));
        Reply<xcb_randr_get_monitors_reply_t> reply(
            xcb_randr_get_monitors_reply(connection, monitors_cookie, nullptr));
        if (reply) {
            uint32_t id = 1;
            for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(reply.get());
                 it.rem > 0; xcb_randr_monitor_info_next(&it))
                found.push_back({id++, {it.data->x, it.data->y, it.data->width, it.data->height}, it.data->primary != 0});
        }
    } else if (to_watch != nullptr) {
        watch_monitors(connection, screen, *to_watch);
    }
    Reply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(connection, root_cookie, nullptr));
    if (found.empty()) {
        MonitorArea whole{0, 0, screen->width_in_pixels, screen->height_in_pixels};
        if (root) whole = {0, 0, root->width, root->height};
        found.push_back({1, whole, true});
    }
    bool has_main = false;
    for (Monitor& monitor : found) {
        monitor.main = monitor.main && !has_main;
        has_main = has_main || monitor.main;
    }
    if (!has_main) found.front().main = true;
    return found;
}

MonitorArea main_of(const std::vector<Monitor>& all) {
    return std::find_if(all.begin(), all.end(), [](const Monitor& monitor) { return monitor.main; })->area;
}

int16_t to_root_axis(double global, int32_t origin) {
    if (std::isnan(global)) global = 0;
    // Clamped while still a double: an infinity or a huge value never reaches
    // the integer conversion. Far beyond the axis either way, so the clamp
    // below still decides.
    constexpr double far = 1 << 30;
    global = std::clamp(global, -far, far);
    // Rounded half away from zero, as std::round does, without it: std::round
    // is a call into libm, a library that a one-shot command would load for
    // this alone (0.2 ms of its start).
    double whole = static_cast<double>(static_cast<int64_t>(global));
    double rest = global - whole;  // exact: whole is global without its fraction
    if (rest >= 0.5) whole += 1;
    if (rest <= -0.5) whole -= 1;
    double root = whole + origin;
    constexpr double lowest = std::numeric_limits<int16_t>::min();
    constexpr double highest = std::numeric_limits<int16_t>::max();
    if (root < lowest) root = lowest;
    if (root > highest) root = highest;
    return static_cast<int16_t>(root);
}

}  // namespace

std::vector<Monitor> monitors(xcb_connection_t* connection, const xcb_screen_t* screen) {
    return read_monitors(connection, screen, nullptr);
}

void note_monitor_event(MonitorLayout& layout, const xcb_generic_event_t& event) {
    if (is_monitor_notice(layout.randr_event, event)) layout.monitors.clear();
}

const std::vector<Monitor>& current_monitors(xcb_connection_t* connection, const xcb_screen_t* screen,
                                             MonitorLayout& layout) {
    if (layout.monitors.empty())
        layout.monitors = read_monitors(connection, screen, layout.watching ? nullptr : &layout);
    return layout.monitors;
}

MonitorArea current_main_monitor(xcb_connection_t* connection, const xcb_screen_t* screen, MonitorLayout& layout) {
    return main_of(current_monitors(connection, screen, layout));
}

RootPoint to_root(platform::Point global, const MonitorArea& main) {
    return {to_root_axis(global.x, main.x), to_root_axis(global.y, main.y)};
}

}  // namespace x11
