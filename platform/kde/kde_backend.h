// The KDE Plasma desktop's table for the core: kwin on Wayland, driven
// through its own interfaces (fake input for input, ScreenShot2 for the screen).
#pragma once

#include <string>

#include "platform/backend/backend.h"

namespace kde {

// Connects to the kwin of WAYLAND_DISPLAY for the process's commands: the
// table, or null with a French message in why (no compositor, or fake input
// not offered to this program: the message says how kwin authorises it).
const morvik_desktop_backend* open_desktop_backend(std::string& why);

}  // namespace kde
