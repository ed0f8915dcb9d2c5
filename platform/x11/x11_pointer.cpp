#include "platform/x11/x11_pointer.h"

#include <xcb/xtest.h>

#include <array>

namespace x11 {

using platform::MouseEventType;

namespace {

// X buttons by their index (platform/linux/shared/mouse_buttons.h).
constexpr std::array<uint8_t, platform::mouse_button_count> x_buttons{1, 3, 2, 8, 9};

constexpr uint8_t wheel_up = 4;
constexpr uint8_t wheel_down = 5;
constexpr uint8_t wheel_left = 6;
constexpr uint8_t wheel_right = 7;

void send_button(xcb_connection_t* connection, uint8_t type, uint8_t button) {
    xcb_test_fake_input(connection, type, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void click_wheel(xcb_connection_t* connection, int32_t delta, uint8_t positive, uint8_t negative) {
    if (delta == 0) return;
    // Only the sign counts: a vertical delta of -3 sends one press and release of button 5.
    uint8_t button = delta > 0 ? positive : negative;
    send_button(connection, XCB_BUTTON_PRESS, button);
    send_button(connection, XCB_BUTTON_RELEASE, button);
}

}  // namespace

std::optional<uint8_t> x_button_for(MouseEventType type, int32_t button) {
    // This 0 is a value, unlike the empty result below: a caller has to test for presence, not for
    // zero.
    if (!platform::works_button(type)) return 0;
    std::optional<size_t> index = platform::button_index(type, button);
    if (!index) return std::nullopt;
    return x_buttons[*index];
}

void release_button(xcb_connection_t* connection, uint8_t button) { send_button(connection, XCB_BUTTON_RELEASE, button); }

bool pointer_on_our_screen(Desktop& desktop) {
    xcb_connection_t* connection = desktop.connection();
    if (!has_several_screens(connection)) return true;
    Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, desktop.display.screen->root), nullptr));
    return pointer && pointer->same_screen;
}

void send_pointer(Desktop& desktop, const PointerAction& action) {
    xcb_connection_t* connection = desktop.connection();
    xcb_window_t root = desktop.display.screen->root;
    // A motion to where the pointer already is still reaches clients as a
    // motion event, so a press or a release looks first; so does every move
    // on a display of several screens, where the pointer may be on another.
    bool button = platform::works_button(action.type);
    bool look = button || has_several_screens(connection);
    xcb_query_pointer_cookie_t pointer_cookie{};
    if (look) pointer_cookie = xcb_query_pointer(connection, root);
    // The layout that the display size came from; a change notice that came
    // since then has made it be read again.
    RootPoint at = to_root(action.at, desktop.main_monitor());
    bool move_first = true;
    bool on_our_screen = true;
    if (look) {
        Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(connection, pointer_cookie, nullptr));
        on_our_screen = !pointer || pointer->same_screen;
        move_first = !button || !pointer || !on_our_screen || pointer->root_x != at.x || pointer->root_y != at.y;
    }
    // XTest moves the pointer on the screen where it is, whatever root it is
    // given: only a warp takes it to ours, as a motion that clients see.
    if (move_first && on_our_screen)
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, at.x, at.y, 0);
    else if (move_first)
        xcb_warp_pointer(connection, XCB_NONE, root, 0, 0, 0, 0, at.x, at.y);
    if (platform::presses_button(action.type)) send_button(connection, XCB_BUTTON_PRESS, action.x_button);
    if (platform::releases_button(action.type)) send_button(connection, XCB_BUTTON_RELEASE, action.x_button);
}

void send_wheel(xcb_connection_t* connection, const WheelAction& action) {
    click_wheel(connection, action.vertical, wheel_up, wheel_down);
    // A positive horizontal delta is to the left: 2 gives one click of button 6.
    click_wheel(connection, action.horizontal, wheel_left, wheel_right);
}

}  // namespace x11
