// The backend of a desktop that was asked for and cannot be used: nothing is
// posted, no permission is given, and what is missing reaches the user with
// every command that needs the desktop, never a silent fallback to another.
#pragma once

#include <string>

#include "platform/backend/backend.h"

namespace platform {

// reason: a French sentence naming what is missing. Each permission asked
// and each pointer position writes it to standard error as a diagnostic
// (commands then fail with the permission's message); posting, the screen and
// its displays fail with it.
const morvik_desktop_backend& unusable_backend(std::string reason);

}  // namespace platform
