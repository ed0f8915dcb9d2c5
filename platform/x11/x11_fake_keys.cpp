#include "platform/x11/x11_fake_keys.h"

#include <xcb/xtest.h>

namespace x11 {

void send_key(xcb_connection_t* connection, xcb_keycode_t keycode, bool down) {
    xcb_test_fake_input(connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
}

}  // namespace x11
