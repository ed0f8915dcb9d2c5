// The X11 desktop as the core's backend: what the core asks of the desktop
// itself (the pointer, the main display, the permissions, the displays that
// capture may ask for), and the table that gives it all to the core.
#include "platform/x11/x11_backend.h"

#include <xcb/xcb.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/backend_answers.h"
#include "platform/backend/serial_queue.h"
#include "platform/x11/x11_accessibility.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_event.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_main_display.h"
#include "platform/x11/x11_selections.h"
#include "platform/x11/x11_text.h"
#include "platform/x11/x11_windows.h"

namespace x11 {

namespace {

// Where the pointer is, read afresh each time, as the desktop connection's
// monitor layout places the main display; the origin when there is no display.
// Unknown while it is on another screen of the display: its coordinates
// there are not of ours.
int pointer_location(double* x, double* y) {
    *x = 0;
    *y = 0;
    bool elsewhere = false;
    with_desktop([&](Desktop& desktop) {
        xcb_connection_t* connection = desktop.connection();
        xcb_window_t root = desktop.display.screen->root;
        // Both requests go out before either answer is read.
        xcb_query_pointer_cookie_t pointer_cookie = xcb_query_pointer(connection, root);
        MonitorArea main = desktop.main_monitor();
        Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(connection, pointer_cookie, nullptr));
        if (!pointer) return;
        elsewhere = !pointer->same_screen;
        if (elsewhere) return;
        *x = static_cast<double>(pointer->root_x - main.x);
        *y = static_cast<double>(pointer->root_y - main.y);
    });
    return elsewhere ? 0 : 1;
}

void main_display_size(double* width, double* height) {
    *width = 0;
    *height = 0;
    with_desktop([&](Desktop& desktop) {
        MonitorArea main = desktop.main_monitor();
        *width = static_cast<double>(main.width);
        *height = static_cast<double>(main.height);
    });
}

// The two permissions, as X has them: input may be posted where the display
// offers XTEST, the screen may be captured where its root window can be read.
// X asks the user nothing, so the prompts have nothing to do.
int accessibility_trusted() {
    bool trusted = false;
    with_desktop([&](Desktop& desktop) { trusted = desktop.has_xtest; });
    return trusted ? 1 : 0;
}

void ask_nothing() {}

int screen_capture_allowed() {
    bool readable = false;
    with_desktop([&](Desktop& desktop) {
        xcb_connection_t* connection = desktop.connection();
        Reply<xcb_get_image_reply_t> pixel(xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, desktop.display.screen->root, 0, 0, 1, 1, ~0u),
            nullptr));
        readable = pixel != nullptr;
    });
    return readable ? 1 : 0;
}

int post_event(const morvik_event* event, morvik_message failure) {
    return platform::post_answer(x11::post_event(*event), failure);
}

int copy_keyboard_layout(morvik_keyboard_layout* layout) { return x11::copy_keyboard_layout(*layout) ? 1 : 0; }

int screen_unreachable(morvik_message reason) {
    if (!with_desktop([](Desktop&) {})) {
        platform::write_message(reason, error_text(X11Error::display_unreachable));
        return 1;
    }
    // The desktop answers, on a new connection if the last one was lost: a
    // root that reads now was refused only by the lost connection.
    if (screen_capture_allowed() == 0) return 0;
    platform::write_message(reason, error_text(X11Error::connection_lost));
    return 1;
}

// The monitors, as displays that capture may ask for.
void get_shareable_displays(morvik_displays_answer answer, void* context) {
    platform::run_on_platform_thread([answer, context] {
        std::vector<uint32_t> ids;
        bool reached = with_desktop([&](Desktop& desktop) {
            for (const Monitor& monitor : monitors(desktop.connection(), desktop.display.screen))
                ids.push_back(monitor.id);
        });
        if (reached) return answer(context, ids.data(), ids.size(), nullptr);
        platform::answer_displays_error(answer, context, x11_error(X11Error::display_unreachable));
    });
}

// The tool's pauses: what waits for one is done in it, within its time where
// it can (the spare keys of text ahead, see x11_text.h).
void sleep_milliseconds(int milliseconds) {
    if (milliseconds <= 0) return;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    bind_ahead_in_pause();
    std::this_thread::sleep_until(until);
}

uint32_t main_display_id() {
    uint32_t id = 0;
    with_desktop([&](Desktop& desktop) {
        for (const Monitor& monitor : monitors(desktop.connection(), desktop.display.screen))
            if (monitor.main) id = monitor.id;
    });
    return id;
}

// The tree's screen coordinates are the root window's.
void accessibility_screen_origin(double* x, double* y) {
    MonitorArea main;
    with_desktop([&](Desktop& desktop) { main = desktop.main_monitor(); });
    *x = -main.x;
    *y = -main.y;
}

int read_accessibility_bus_hint(morvik_message address) {
    std::optional<std::string> hint;
    with_desktop([&](Desktop& desktop) { hint = accessibility_bus_hint(desktop); });
    if (!hint) return 0;
    platform::write_message(address, hint->c_str());
    return 1;
}

int write_accessibility_bus_hint(const char* address) {
    bool written = false;
    with_desktop([&](Desktop& desktop) { written = set_accessibility_bus_hint(desktop, address); });
    return written ? 1 : 0;
}

constexpr morvik_desktop_backend x11_backend{
    .name = "x11",
    .pointer_location = pointer_location,
    .main_display_size = main_display_size,
    .accessibility_trusted = accessibility_trusted,
    .prompt_accessibility = ask_nothing,
    .screen_capture_allowed = screen_capture_allowed,
    .request_screen_capture = ask_nothing,
    .open_event_source = [] { return open_event_source() ? 1 : 0; },
    .is_key_name = [](const char* name) { return is_key_name(name) ? 1 : 0; },
    .post_event = post_event,
    .finish_command_events = finish_command_events,
    .abandon_command_events = abandon_command_events,
    .prepare_exit = prepare_exit,
    .copy_keyboard_layout = copy_keyboard_layout,
    .keyboard_layout_generation = keyboard_layout_generation,
    .sleep_milliseconds = sleep_milliseconds,
    .screen_capture_unavailable = [](morvik_message) { return 0; },  // capture is always there
    .screen_unreachable = screen_unreachable,
    .get_shareable_displays = get_shareable_displays,
    .main_display_id = main_display_id,
    .list_windows = list_windows,
    .activate_window = activate_window,
    .read_selection = read_selection,
    .write_selection = write_selection,
    .accessibility_screen_origin = accessibility_screen_origin,
    .read_accessibility_bus_hint = read_accessibility_bus_hint,
    .write_accessibility_bus_hint = write_accessibility_bus_hint,
};

}  // namespace

const morvik_desktop_backend& desktop_backend() { return x11_backend; }

}  // namespace x11
