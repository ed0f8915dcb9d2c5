// What the accessibility tree needs of an X11 desktop: the root window's
// AT_SPI_BUS, by which some toolkits find the bus.
#pragma once

#include <optional>
#include <string>

#include "platform/x11/x11_desktop.h"

namespace x11 {

// The root window's AT_SPI_BUS; none when it has none.
std::optional<std::string> accessibility_bus_hint(Desktop& desktop);
// Sets it; false when the server refused.
bool set_accessibility_bus_hint(Desktop& desktop, const std::string& address);

}  // namespace x11
