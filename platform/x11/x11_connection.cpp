#include "platform/x11/x11_connection.h"

#include <cstring>

namespace x11 {

xcb_atom_t intern_atom(xcb_connection_t* connection, const char* name, bool only_if_exists) {
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, only_if_exists ? 1 : 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
}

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
