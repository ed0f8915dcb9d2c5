#include "platform/x11/x11_desktop.h"

#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "capture/platform_capture.h"
#include "input/platform_events.h"
#include "platform/x11/x11_text.h"

namespace x11 {

namespace {

constexpr std::chrono::seconds exit_lock_wait{1};

struct DesktopState {
    std::timed_mutex lock;
    std::atomic<bool> closed{false};
    Desktop desktop;  // no connection until the first use that can open one
};

DesktopState& state() {
    // Never destroyed: the process ends with live threads and no static
    // destructors (see the front end's end_process).
    static DesktopState* the_state = new DesktopState;
    return *the_state;
}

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

// Reads what the server sent us meanwhile (errors of unchecked requests,
// keymap and monitor notices), so nothing piles up in a long session and no
// layout is used after a change, and notices a server that went away: its
// closed socket reads as the end of the connection. No round trip: the socket
// is only read.
bool still_connected(Desktop& desktop) {
    xcb_connection_t* connection = desktop.connection();
    if (connection == nullptr) return false;
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
        note_keyboard_event(desktop.keyboard, *event);
        note_monitor_event(desktop.monitors, *event);
    }
    return xcb_connection_has_error(connection) == 0;
}

}  // namespace

bool with_desktop(const std::function<void(Desktop&)>& use) {
    SigpipeBlocked quiet;
    DesktopState& s = state();
    std::lock_guard<std::timed_mutex> hold(s.lock);
    if (s.closed) return false;
    if (!still_connected(s.desktop)) s.desktop = open_desktop();
    if (s.desktop.connection() == nullptr) return false;
    use(s.desktop);
    return true;
}

void close_desktop(const std::function<void(Desktop&)>& last_use) {
    SigpipeBlocked quiet;
    DesktopState& s = state();
    std::unique_lock<std::timed_mutex> hold(s.lock, exit_lock_wait);
    // Refused from now on, also when the lock could not be had in time.
    bool was_closed = s.closed.exchange(true);
    if (!hold.owns_lock() || was_closed) return;
    if (still_connected(s.desktop)) last_use(s.desktop);
}

}  // namespace x11

namespace platform {

// Where the pointer is, read afresh each time, and how large the main display
// is, as the desktop connection's monitor layout has it.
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

// The two permissions, as X has them: input may be posted where the display
// offers XTEST, the screen may be captured where its root window can be read.
// X asks the user nothing, so the prompts have nothing to do.
bool accessibility_trusted() {
    bool trusted = false;
    x11::with_desktop([&](x11::Desktop& desktop) { trusted = desktop.has_xtest; });
    return trusted;
}

void prompt_accessibility() {}

bool screen_capture_allowed() {
    bool readable = false;
    x11::with_desktop([&](x11::Desktop& desktop) {
        xcb_connection_t* connection = desktop.connection();
        x11::Reply<xcb_get_image_reply_t> pixel(xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, desktop.display.screen->root, 0, 0, 1, 1, ~0u),
            nullptr));
        readable = pixel != nullptr;
    });
    return readable;
}

void request_screen_capture() {}

void sleep_milliseconds(int milliseconds) {
    if (milliseconds <= 0) return;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // What waits for a pause is done in it, within its time where it can.
    x11::bind_ahead_in_pause();
    std::this_thread::sleep_until(until);
}

// X needs no main loop on the main thread: the capture side runs on its own
// queue, so the main thread only waits for the process to end.
void run_main_loop() {
    for (;;) pause();
}

}  // namespace platform
