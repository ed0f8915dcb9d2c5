// The boundary between the program and its capture side. The installed program
// loads the capture side (and the image and capture libraries it needs) only in
// serve and MCP mode, as a private shared object with a C++ runtime of its own:
// so only plain C crosses here, nothing that throws, and each side frees only
// what it allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/backend/backend.h"

extern "C" {

// Changes whenever a table below changes, or the desktop's table that the
// module is given (desktop_backend_version): a module of another version
// refuses to start.
inline constexpr uint32_t capture_module_version = 4;

// The module's file name and the name of the one symbol it exports.
#define MORVIK_CAPTURE_MODULE_FILE "morvik-input-capture.so"
#define MORVIK_CAPTURE_MODULE_ENTRY "morvik_capture_module"

// A part of the main display in fractions of its width and height.
struct morvik_shot_region {
    double left;
    double top;
    double right;
    double bottom;
};

// A shot's base64 text, owned by the module until given back with release_text.
struct morvik_shot_text {
    const char* data;
    size_t size;
    void* owner;
};

// What change saw (capture::ScreenChange): changed is 1 or 0.
struct morvik_screen_change {
    int changed;
    morvik_shot_region bounds;
    int32_t after_ms;
};

// The capture side's entry points (see capture.h): statuses are the capture
// statuses, messages go to the caller's buffer.
struct morvik_capture_entries {
    // Once, before any other call.
    void (*init)(void);
    int (*watch)(int32_t width, int32_t height, char* error, size_t error_size);
    // On capture_ok the text is set and must be given back; otherwise it is empty.
    int (*shot)(const morvik_shot_region* region, int32_t width, int32_t height, double quality,
                morvik_shot_text* text, char* error, size_t error_size);
    void (*release_text)(void* owner);
    int32_t (*settle)(int32_t min, int32_t calm, int32_t max);
    int (*change)(const morvik_shot_region* region, int32_t timeout_ms, morvik_screen_change* result, char* error,
                  size_t error_size);
};

// The symbol the module exports: its entry points, or null when the program
// was built for another version. The desktop is the backend that the program
// runs on, kept for the life of the process: the capture side asks it for the
// displays and runs the capture of the same desktop.
typedef const morvik_capture_entries* (*morvik_capture_module_function)(uint32_t version,
                                                                         const morvik_desktop_backend* desktop);

}  // extern "C"

namespace capture {

// The entry points over the capture side linked into the same binary.
const morvik_capture_entries* capture_entries();

}  // namespace capture
