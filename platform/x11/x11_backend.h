// The X11 desktop's table for the core.
#pragma once

#include "platform/backend/backend.h"

namespace x11 {

const morvik_desktop_backend& desktop_backend();

}  // namespace x11
