// The boundary between the program and the Wayland backend, a module that the
// program loads only when it runs on Wayland, so that a process on X11 loads
// no Wayland library. Plain C, as for every backend (platform/backend/backend.h).
#pragma once

#include <cstdint>

#include "platform/backend/backend.h"

extern "C" {

// The module's file name and the name of the one symbol it exports.
#define MORVIK_WAYLAND_MODULE_FILE "morvik-input-wayland.so"
#define MORVIK_WAYLAND_MODULE_ENTRY "morvik_wayland_backend"

// The symbol the module exports. version is desktop_backend_version as the
// program knows it. Connects to the compositor of WAYLAND_DISPLAY and returns
// the backend's table, kept for the life of the process, with that connection
// as the one of its commands; null, with a French message in why, when there
// is no compositor or it lacks a protocol that input needs (the message names
// each one missing); null with why empty when the module is of another version.
typedef const morvik_desktop_backend* (*morvik_wayland_backend_function)(uint32_t version, morvik_message why);

}  // extern "C"
