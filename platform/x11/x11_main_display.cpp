#include "platform/x11/x11_main_display.h"

#include <xcb/randr.h>

#include "platform/x11/x11_connection.h"

namespace x11 {

MonitorArea main_monitor(xcb_connection_t* connection, const xcb_screen_t* screen) {
    MonitorArea whole_root{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (randr == nullptr || !randr->present) return whole_root;
    // A client states its RandR version before using 1.5's monitors; sent with
    // the query itself, it costs no extra round trip.
    xcb_randr_query_version_cookie_t version_cookie = xcb_randr_query_version(connection, 1, 5);
    xcb_randr_get_monitors_cookie_t monitors_cookie = xcb_randr_get_monitors(connection, screen->root, 1);
    Reply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(connection, version_cookie, nullptr));
    Reply<xcb_randr_get_monitors_reply_t> monitors(xcb_randr_get_monitors_reply(connection, monitors_cookie, nullptr));
    if (!monitors) return whole_root;
    xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(monitors.get());
    if (it.rem == 0) return whole_root;
    const xcb_randr_monitor_info_t* chosen = it.data;
    for (; it.rem > 0; xcb_randr_monitor_info_next(&it)) {
        if (it.data->primary) {
            chosen = it.data;
            break;
        }
    }
    return {chosen->x, chosen->y, chosen->width, chosen->height};
}

}  // namespace x11
