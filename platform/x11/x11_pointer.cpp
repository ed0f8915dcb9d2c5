#include "platform/x11/x11_pointer.h"

#include <xcb/xtest.h>

#include <array>

namespace x11 {

using platform::MouseEventType;

namespace {

// X buttons of the event services' button numbers 0 to 4.
constexpr std::array<uint8_t, 5> x_buttons{1, 3, 2, 8, 9};

constexpr uint8_t wheel_up = 4;
constexpr uint8_t wheel_down = 5;
constexpr uint8_t wheel_left = 6;
constexpr uint8_t wheel_right = 7;

bool is_release(MouseEventType type) {
    return type == MouseEventType::left_up || type == MouseEventType::right_up || type == MouseEventType::other_up;
}

void send_button(xcb_connection_t* connection, uint8_t type, uint8_t button) {
    xcb_test_fake_input(connection, type, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void click_wheel(xcb_connection_t* connection, int32_t delta, uint8_t positive, uint8_t negative) {
    if (delta == 0) return;
    uint8_t button = delta > 0 ? positive : negative;
    send_button(connection, XCB_BUTTON_PRESS, button);
    send_button(connection, XCB_BUTTON_RELEASE, button);
}

}  // namespace

std::optional<uint8_t> x_button_for(MouseEventType type, int32_t button) {
    switch (type) {
        case MouseEventType::moved:
        case MouseEventType::left_dragged:
            return 0;
        case MouseEventType::left_down:
        case MouseEventType::left_up:
            return x_buttons[0];
        case MouseEventType::right_down:
        case MouseEventType::right_up:
            return x_buttons[1];
        case MouseEventType::other_down:
        case MouseEventType::other_up:
            break;
    }
    if (button < 0 || button >= static_cast<int32_t>(x_buttons.size())) return std::nullopt;
    return x_buttons[static_cast<size_t>(button)];
}

bool presses_button(MouseEventType type) {
    return type == MouseEventType::left_down || type == MouseEventType::right_down ||
           type == MouseEventType::other_down;
}

bool works_button(MouseEventType type) { return presses_button(type) || is_release(type); }

void release_button(xcb_connection_t* connection, uint8_t button) { send_button(connection, XCB_BUTTON_RELEASE, button); }

void send_pointer(Desktop& desktop, const PointerAction& action) {
    xcb_connection_t* connection = desktop.connection();
    xcb_window_t root = desktop.display.screen->root;
    // A motion to where the pointer already is still reaches clients as a
    // motion event, so look first.
    bool button = works_button(action.type);
    xcb_query_pointer_cookie_t pointer_cookie{};
    if (button) pointer_cookie = xcb_query_pointer(connection, root);
    // The layout that the display size came from; a change notice that came
    // since then has made it be read again.
    RootPoint at = to_root(action.at, desktop.main_monitor());
    bool move_first = true;
    if (button) {
        Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(connection, pointer_cookie, nullptr));
        move_first = !pointer || !pointer->same_screen || pointer->root_x != at.x || pointer->root_y != at.y;
    }
    if (move_first)
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, at.x, at.y, 0);
    if (presses_button(action.type)) send_button(connection, XCB_BUTTON_PRESS, action.x_button);
    if (is_release(action.type)) send_button(connection, XCB_BUTTON_RELEASE, action.x_button);
}

void send_wheel(xcb_connection_t* connection, const WheelAction& action) {
    click_wheel(connection, action.vertical, wheel_up, wheel_down);
    click_wheel(connection, action.horizontal, wheel_left, wheel_right);
}

}  // namespace x11
