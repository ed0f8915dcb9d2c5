// What the accessibility tree needs of an X11 desktop: where a client's
// top-level window is (for toolkits whose extents are window-relative), and
// the root window's AT_SPI_BUS, by which some toolkits find the bus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/x11/x11_desktop.h"

namespace x11 {

// The root-window position of the client area of the top-level window of
// that process whose title is title (the first of the process when none has
// it), among the window manager's clients; none without such a window.
std::optional<MonitorArea> window_origin(Desktop& desktop, int32_t pid, const std::string& title);

// The root window's AT_SPI_BUS; none when it has none.
std::optional<std::string> accessibility_bus_hint(Desktop& desktop);
// Sets it; false when the server refused.
bool set_accessibility_bus_hint(Desktop& desktop, const std::string& address);

}  // namespace x11
