// The boundary between the program and the GNOME backend, a module that the
// program loads only when it runs on GNOME, so that no other desktop's
// process loads sd-bus, PipeWire or the Wayland library for it. Plain C, as
// for every backend (platform/backend/backend.h).
#pragma once

#include <cstdint>

#include "platform/backend/backend.h"

extern "C" {

#define MORVIK_GNOME_MODULE_FILE "morvik-input-gnome.so"
#define MORVIK_GNOME_MODULE_ENTRY "morvik_gnome_backend"

// The symbol the module exports. version is desktop_backend_version as the
// program knows it. Opens the remote desktop session of the session bus and
// a connection to the compositor of WAYLAND_DISPLAY, and returns the
// backend's table, kept for the life of the process; null, with a French
// message in why, when either cannot be had; null with why empty when the
// module is of another version.
typedef const morvik_desktop_backend* (*morvik_gnome_backend_function)(uint32_t version, morvik_message why);

}  // extern "C"
