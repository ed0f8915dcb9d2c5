// The marker that tells a test client "every event before this one is in":
// a client message to its window, which the server queues after every event
// it generated before.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace x11_test {

inline void send_marker(xcb_connection_t* connection, uint32_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = XCB_ATOM_NOTICE;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

}  // namespace x11_test
