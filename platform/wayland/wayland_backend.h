// The Wayland desktop's table for the core.
#pragma once

#include <string>

#include "platform/backend/backend.h"

namespace wayland {

// Connects to the compositor of WAYLAND_DISPLAY for the process's commands:
// the table, or null with a French message in why (no compositor, or one
// without the protocols of input, each named).
const morvik_desktop_backend* open_desktop_backend(std::string& why);

}  // namespace wayland
