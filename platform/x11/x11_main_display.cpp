#include "platform/x11/x11_main_display.h"

#include <xcb/randr.h>

#include <algorithm>

#include "platform/x11/x11_connection.h"

namespace x11 {

std::vector<Monitor> monitors(xcb_connection_t* connection, const xcb_screen_t* screen) {
    std::vector<Monitor> found;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (randr != nullptr && randr->present) {
        // A client states its RandR version before using 1.5's monitors; sent
        // with the query itself, it costs no extra round trip.
        xcb_randr_query_version_cookie_t version_cookie = xcb_randr_query_version(connection, 1, 5);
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
    }
    if (found.empty()) found.push_back({1, {0, 0, screen->width_in_pixels, screen->height_in_pixels}, true});
    bool has_main = false;
    for (Monitor& monitor : found) {
        monitor.main = monitor.main && !has_main;
        has_main = has_main || monitor.main;
    }
    if (!has_main) found.front().main = true;
    return found;
}

MonitorArea main_monitor(xcb_connection_t* connection, const xcb_screen_t* screen) {
    std::vector<Monitor> all = monitors(connection, screen);
    return std::find_if(all.begin(), all.end(), [](const Monitor& monitor) { return monitor.main; })->area;
}

}  // namespace x11
