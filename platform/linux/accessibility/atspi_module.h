// The accessibility module: the reader of the AT-SPI tree over D-Bus
// (sd-bus), which the program loads at its first elements request, so that a
// process that never asks for them loads no D-Bus library. Plain C crosses
// here: the module carries a C++ runtime of its own. What it needs of the
// desktop (where windows are, the bus that the desktop names) it asks
// through the query's functions.
#pragma once

#include <cstdint>

#include "platform/backend/backend.h"

#define MORVIK_ACCESSIBILITY_MODULE_FILE "morvik-input-accessibility.so"
#define MORVIK_ACCESSIBILITY_MODULE_ENTRY "morvik_accessibility_module"

extern "C" {

// Changes whenever the structures below change: a module of another version is refused.
inline constexpr uint32_t accessibility_module_version = 1;

// One element, valid for the call of element() only; texts are never null.
struct morvik_element {
    const char* role;
    const char* name;
    const char* text;
    uint32_t states;  // platform::ElementState bits
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t window_relative;
};

struct morvik_elements_query {
    int32_t scope;  // platform::ElementScope
    uint32_t cap;
    // The main display's area in the desktop's coordinates: elements wholly
    // outside it are left out.
    int32_t screen_x, screen_y, screen_width, screen_height;
    // Whether every toolkit gives window-relative extents there (Wayland).
    int32_t extents_window_relative;
    // Where the tree's screen coordinates start, in the desktop's.
    double origin_x, origin_y;
    // The desktop's functions (backend.h's of the same names).
    int (*window_origin)(int32_t pid, const char* title, double* x, double* y);
    int (*read_bus_hint)(morvik_message address);
    int (*write_bus_hint)(const char* address);
    // Receives the elements in order, then the index of the focused one.
    void* context;
    void (*element)(void* context, const morvik_element* element);
};

struct morvik_elements_answer {
    int32_t has_focused;
    uint32_t focused;
    int32_t capped;
};

// 0 once every element went to element(), with the answer filled; else 1 and
// the reason.
typedef int (*morvik_read_elements_function)(const morvik_elements_query* query, morvik_elements_answer* answer,
                                             morvik_message failure);
typedef morvik_read_elements_function (*morvik_accessibility_module_function)(uint32_t version);

}  // extern "C"
