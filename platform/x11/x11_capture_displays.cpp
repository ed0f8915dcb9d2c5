// The monitors as displays that capture may ask for, read on the desktop
// connection, and why the screen cannot be reached when it cannot.
#include "capture/platform_capture.h"
#include "input/platform_events.h"
#include "platform/posix/serial_queue.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_main_display.h"

namespace platform {

std::optional<std::string> screen_unreachable() {
    if (!x11::with_desktop([](x11::Desktop&) {})) return x11::error_text(x11::X11Error::display_unreachable);
    // The desktop answers, on a new connection if the last one was lost: a
    // root that reads now was refused only by the lost connection.
    if (screen_capture_allowed()) return x11::error_text(x11::X11Error::connection_lost);
    return std::nullopt;
}

void get_shareable_displays(std::function<void(std::vector<Display>, CaptureResult)> handler) {
    run_on_platform_thread([handler = std::move(handler)] {
        std::vector<Display> displays;
        bool reached = x11::with_desktop([&](x11::Desktop& desktop) {
            for (const x11::Monitor& monitor : x11::monitors(desktop.connection(), desktop.display.screen))
                displays.push_back({monitor.id});
        });
        if (!reached) return handler({}, x11::x11_error(x11::X11Error::display_unreachable));
        handler(displays, std::nullopt);
    });
}

uint32_t main_display_id() {
    uint32_t id = 0;
    x11::with_desktop([&](x11::Desktop& desktop) {
        for (const x11::Monitor& monitor : x11::monitors(desktop.connection(), desktop.display.screen))
            if (monitor.main) id = monitor.id;
    });
    return id;
}

}  // namespace platform
