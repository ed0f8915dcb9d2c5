/*
 * Each call queues one XTest event on a private X connection and returns once the server has
 * replied to a request sent after it.
 */
#include "bench/round_trips.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <stdexcept>

XtestFloor::XtestFloor(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(connection_.get())) throw std::runtime_error("cannot connect to " + display);
    // The first screen's root, whatever screen number display names.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
}

void XtestFloor::move(int x, int y) {
    xcb_test_fake_input(connection_.get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    sync();
}

void XtestFloor::key(uint8_t keycode, bool down) {
    xcb_test_fake_input(connection_.get(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    sync();
}

void XtestFloor::sync() {
    xcb_connection_t* c = connection_.get();
    // Waiting for the reply flushes the buffered event, and X handles one connection's requests in
    // order, so the event is done by then.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
