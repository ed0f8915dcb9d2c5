// The boundary between the program and the KDE backend, a module that the
// program loads only when it runs on kwin. Plain C, as for every backend
// (platform/backend/backend.h), shaped as the Wayland module's
// (platform/wayland/wayland_module.h).
#pragma once

#include <cstdint>

#include "platform/backend/backend.h"

extern "C" {

#define MORVIK_KDE_MODULE_FILE "morvik-input-kde.so"
#define MORVIK_KDE_MODULE_ENTRY "morvik_kde_backend"

// Connects to the kwin of WAYLAND_DISPLAY and returns the backend's table, kept
// for the life of the process; null, with a French message in why, when there
// is no compositor or it does not offer fake input to this program; null with
// why empty when the module is of another version.
typedef const morvik_desktop_backend* (*morvik_kde_backend_function)(uint32_t version, morvik_message why);

}  // extern "C"
