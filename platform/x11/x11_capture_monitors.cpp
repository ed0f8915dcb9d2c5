/*
 * Turns RandR's monitor list into the areas a capture may use, numbering them from 1 as they come,
 * and falls back to the root window when that yields nothing. The list handed back therefore has
 * at least one entry, and at least one entry is main.
 */
#include "platform/x11/x11_capture_monitors.h"

#include <xcb/randr.h>

#include "platform/x11/x11_connection.h"

namespace x11 {

std::vector<CaptureMonitor> capture_monitors(xcb_connection_t* connection, const xcb_screen_t* screen) {
    std::vector<CaptureMonitor> monitors;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (randr != nullptr && randr->present) {
        // The 1 asks for active monitors only; a failed request leaves reply null.
        Reply<xcb_randr_get_monitors_reply_t> reply(
            xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, screen->root, 1), nullptr));
        if (reply) {
            uint32_t id = 1;
            for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(reply.get());
                 it.rem > 0; xcb_randr_monitor_info_next(&it))
                monitors.push_back({id++, {it.data->x, it.data->y, it.data->width, it.data->height}, it.data->primary != 0});
        }
    }
    if (monitors.empty()) monitors.push_back({1, {0, 0, screen->width_in_pixels, screen->height_in_pixels}, true});
    bool has_main = false;
    for (const CaptureMonitor& monitor : monitors) has_main = has_main || monitor.main;
    if (!has_main) monitors.front().main = true;
    return monitors;
}

}  // namespace x11
