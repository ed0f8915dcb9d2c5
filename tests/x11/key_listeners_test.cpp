// Whether keys sent now reach a client, which decides whether typing waits
// for clients to apply its keymap changes: a real server, with the focus, the
// pointer and the root's event selections set by a client of the test's.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/x11/x11_client_ping.h"
#include "tests/support/xvfb_server.h"

namespace {

struct ListenerCase {
    std::string name;
    // Sets the server's state up with the test's connection, given its window.
    std::function<void(xcb_connection_t*, xcb_window_t root, xcb_window_t window)> set_up;
    bool reach;
};

void focus_and_pointer(xcb_connection_t* connection, xcb_window_t root, xcb_window_t focus, int16_t x, int16_t y) {
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, focus, XCB_CURRENT_TIME);
    xcb_warp_pointer(connection, XCB_NONE, root, 0, 0, 0, 0, x, y);
}

// The window covers the top left quarter; the pointer is over it at 10,10 and over the bare root at 600,400.
const std::vector<ListenerCase> cases{
    {"no_window_has_the_focus",
     [](xcb_connection_t* c, xcb_window_t root, xcb_window_t) { focus_and_pointer(c, root, XCB_NONE, 10, 10); },
     false},
    {"focus_follows_the_pointer_onto_the_bare_root",
     [](xcb_connection_t* c, xcb_window_t root, xcb_window_t) {
         focus_and_pointer(c, root, XCB_INPUT_FOCUS_POINTER_ROOT, 600, 400);
     },
     false},
    {"focus_follows_the_pointer_onto_a_window",
     [](xcb_connection_t* c, xcb_window_t root, xcb_window_t) {
         focus_and_pointer(c, root, XCB_INPUT_FOCUS_POINTER_ROOT, 10, 10);
     },
     true},
    {"a_window_has_the_focus_away_from_the_pointer",
     [](xcb_connection_t* c, xcb_window_t root, xcb_window_t window) { focus_and_pointer(c, root, window, 600, 400); },
     true},
    {"a_client_reads_the_keys_of_the_bare_root",
     [](xcb_connection_t* c, xcb_window_t root, xcb_window_t) {
         uint32_t keys = XCB_EVENT_MASK_KEY_PRESS;
         xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &keys);
         focus_and_pointer(c, root, XCB_INPUT_FOCUS_POINTER_ROOT, 600, 400);
     },
     true},
};

TEST(KeyListeners, KeysReachAClientUnlessNoWindowCanReadThem) {
    XvfbServer server(-1, {"-screen", "0", "800x600x24"});
    xcb_connection_t* setter = xcb_connect(server.display().c_str(), nullptr);
    xcb_connection_t* typing = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(setter), 0);
    ASSERT_EQ(xcb_connection_has_error(typing), 0);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(setter)).data->root;
    xcb_window_t window = xcb_generate_id(setter);
    xcb_create_window(setter, XCB_COPY_FROM_PARENT, window, root, 0, 0, 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(setter, window);
    for (const ListenerCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t nothing = 0;
        xcb_change_window_attributes(setter, root, XCB_CW_EVENT_MASK, &nothing);
        c.set_up(setter, root, window);
        // Done on the server before the other connection looks.
        free(xcb_get_input_focus_reply(setter, xcb_get_input_focus(setter), nullptr));
        EXPECT_EQ(x11::keys_reach_a_client(typing, root), c.reach);
    }
    xcb_disconnect(typing);
    xcb_disconnect(setter);
}

}  // namespace
