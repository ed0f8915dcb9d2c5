#include "platform/x11/x11_connection.h"

namespace x11 {

Display connect_display() {
    int screen_number = 0;
    xcb_connection_t* raw = xcb_connect(nullptr, &screen_number);
    ConnectionRef connection(raw);
    if (xcb_connection_has_error(raw)) return {};
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(raw));
    for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return {};
    return {std::move(connection), screens.data};
}

}  // namespace x11
