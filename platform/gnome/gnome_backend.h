// The GNOME desktop's table for the core.
#pragma once

#include <string>

#include "platform/backend/backend.h"

namespace gnome {

// Opens the remote desktop session of the process: the table, or null with a
// French message in why (no session bus, no remote desktop on it, no
// compositor, or a refusal).
const morvik_desktop_backend* open_desktop_backend(std::string& why);

}  // namespace gnome
