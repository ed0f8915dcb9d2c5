#include "platform/x11/x11_desktop.h"

#include <xcb/randr.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include "platform/linux/shared/process_desktop.h"
#include "platform/x11/x11_exit_clean_up.h"

namespace x11 {

namespace {

Desktop open_desktop() {
    Desktop desktop;
    desktop.display = connect_display();
    xcb_connection_t* connection = desktop.connection();
    if (connection == nullptr) return desktop;
    // Extension lookups are round trips; asking for all of them at once makes one.
    for (xcb_extension_t* extension : {&xcb_test_id, &xcb_randr_id, &xcb_xkb_id, &xcb_input_id})
        xcb_prefetch_extension_data(connection, extension);
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection, &xcb_test_id);
    desktop.has_xtest = xtest != nullptr && xtest->present;
    return desktop;
}

// Reads what the server sent us meanwhile, so nothing piles up in a long
// session and no layout is used after a change, and notices a server that
// went away: its closed socket reads as the end of the connection.
bool still_connected(Desktop& desktop) {
    if (desktop.connection() == nullptr) return false;
    take_server_events(desktop);
    return xcb_connection_has_error(desktop.connection()) == 0;
}

}  // namespace

void take_server_events(Desktop& desktop) {
    xcb_connection_t* connection = desktop.connection();
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
        note_keyboard_event(desktop.keyboard, *event);
        note_monitor_event(desktop.monitors, *event);
    }
    keyboard_events_read(desktop.keyboard);
}

bool with_desktop(const std::function<void(Desktop&)>& use) {
    auto ready = [](Desktop& desktop) {
        if (still_connected(desktop)) return true;
        // Another server, or the same one after a while: its layout may be another.
        uint64_t generation = desktop.keyboard.layout_generation + 1;
        forget_exit_debts(desktop.connection());
        desktop = open_desktop();
        desktop.keyboard.layout_generation = generation;
        return desktop.connection() != nullptr;
    };
    return platform::process_desktop<Desktop>().with(ready, use);
}

void close_desktop(const std::function<void(Desktop&)>& last_use) {
    platform::process_desktop<Desktop>().close(still_connected, last_use);
}

}  // namespace x11
