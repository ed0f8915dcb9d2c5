// A Wayland desktop table (platform/backend.h) for the capture module, over
// the real compositor of WAYLAND_DISPLAY: its displays are the outputs, named
// by their registry names, the main one as the backend picks it. Only what
// the capture side asks of a desktop answers for real; input is refused.
#pragma once

#include "platform/backend.h"

namespace wayland_test {

const morvik_desktop_backend& compositor_desktop();

}  // namespace wayland_test
