// Where the pointer is, read afresh each time, and how large the main display
// is, as the desktop connection's monitor layout has it.
#include "input/platform_events.h"
#include "platform/x11/x11_desktop.h"

namespace platform {

Point pointer_location() {
    Point at;
    x11::with_desktop([&](x11::Desktop& desktop) {
        xcb_connection_t* connection = desktop.connection();
        xcb_window_t root = desktop.display.screen->root;
        // Both requests go out before either answer is read.
        xcb_query_pointer_cookie_t pointer_cookie = xcb_query_pointer(connection, root);
        x11::MonitorArea main = desktop.main_monitor();
        x11::Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(connection, pointer_cookie, nullptr));
        if (!pointer) return;
        at = {static_cast<double>(pointer->root_x - main.x), static_cast<double>(pointer->root_y - main.y)};
    });
    return at;
}

Size main_display_size() {
    Size size;
    x11::with_desktop([&](x11::Desktop& desktop) {
        x11::MonitorArea main = desktop.main_monitor();
        size = {static_cast<double>(main.width), static_cast<double>(main.height)};
    });
    return size;
}

}  // namespace platform
