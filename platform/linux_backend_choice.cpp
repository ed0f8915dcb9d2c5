// The installed program's backend: the X11 desktop.
#include "platform/backend.h"
#include "platform/x11/x11_backend.h"

const morvik_desktop_backend& platform::backend() { return x11::desktop_backend(); }
