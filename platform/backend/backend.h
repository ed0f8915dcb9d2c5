// What a desktop backend gives the core: one table of plain C functions.
// The core's platform functions (desktop.h, events.h, keyboard_layout.h,
// clock.h, and the desktop half of capture.h) go through the table of the
// backend that the process runs on. Plain C, because a backend may be a
// module that the program loads, with a C++ runtime of its own: nothing that
// throws crosses here, and each side frees only what it allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/keyboard_layout.h"

extern "C" {

// Changes whenever the tables below change: a module of another version is refused.
inline constexpr uint32_t desktop_backend_version = 4;

// A run of UTF-16 units, owned by the caller.
struct morvik_units {
    const char16_t* data;
    size_t size;
};

// An event of events.h, as plain data valid for the call only.
struct morvik_event {
    int32_t kind;  // platform::EventKind
    int32_t has_source;
    int32_t mouse_type;  // platform::MouseEventType
    double x;
    double y;
    int32_t button;
    int32_t vertical;
    int32_t horizontal;
    uint16_t virtual_key;
    const char* key_name;  // never null; empty but for named keys
    int32_t down;
    int32_t has_text;
    morvik_units text;
    morvik_units ahead;
    int32_t has_flags;
    uint64_t flags;
    int32_t has_click_state;
    int64_t click_state;
};

// A French message, written NUL-terminated into the caller's buffer.
struct morvik_message {
    char* data;
    size_t size;
};

// An error as the desktop reported it (platform::CaptureError); message may be null.
struct morvik_capture_error {
    int32_t user_declined;
    const char* message;
};

// Receives the ids of the displays that may be captured, or an error (then
// null ids). Runs once, on a thread of the backend.
typedef void (*morvik_displays_answer)(void* context, const uint32_t* ids, size_t count,
                                        const morvik_capture_error* error);

// How many virtual key codes there are (events.h), and the most UTF-16 units
// that one key of a keyboard layout types.
#define MORVIK_VIRTUAL_KEYS 128
#define MORVIK_KEY_UNITS 4
static_assert(MORVIK_VIRTUAL_KEYS == platform::virtual_key_count);

struct morvik_keyboard_layout {
    // By virtual key code: what the key types with no modifier held.
    char16_t units[MORVIK_VIRTUAL_KEYS][MORVIK_KEY_UNITS];
    uint8_t sizes[MORVIK_VIRTUAL_KEYS];
};

// A top-level window (desktop_windows.h), as plain data valid for the call
// only; its texts are never null.
struct morvik_window {
    const char* id;
    const char* title;
    const char* app;
    int64_t pid;  // 0: unknown
    int32_t active;
    int32_t has_bounds;
    double x;  // global desktop coordinates
    double y;
    double width;
    double height;
};

// Receives each window of a list in turn.
typedef void (*morvik_window_answer)(void* context, const morvik_window* window);
// Receives a selection's text, UTF-8, once.
typedef void (*morvik_text_answer)(void* context, const char* text, size_t size);

// What the window and selection functions answer: done, or the kind of
// refusal (platform::DesktopRefusal::Kind) with its reason.
#define MORVIK_DONE 0
#define MORVIK_REFUSED_DESKTOP 1
#define MORVIK_REFUSED_UNKNOWN_WINDOW 2
#define MORVIK_REFUSED_UNSUPPORTED 3

struct morvik_desktop_backend {
    // "x11", "wayland", "sim": also which capture the capture side runs.
    const char* name;

    // desktop.h; a position of 0 means unknown.
    int (*pointer_location)(double* x, double* y);
    void (*main_display_size)(double* width, double* height);
    int (*accessibility_trusted)(void);
    void (*prompt_accessibility)(void);
    int (*screen_capture_allowed)(void);
    void (*request_screen_capture)(void);

    // events.h: posting returns 0 when the event was delivered, else 1 with
    // the reason in failure.
    int (*open_event_source)(void);
    int (*is_key_name)(const char* name);
    int (*post_event)(const morvik_event* event, morvik_message failure);
    void (*finish_command_events)(void);
    void (*abandon_command_events)(void);
    void (*prepare_exit)(void);

    // keyboard_layout.h: 0 when the desktop has no such layout.
    int (*copy_keyboard_layout)(morvik_keyboard_layout* layout);
    uint64_t (*keyboard_layout_generation)(void);

    // clock.h
    void (*sleep_milliseconds)(int milliseconds);

    // capture.h, the desktop's half: each 1 and the reason when the system
    // has no screen capture, or when the screen cannot be reached, else 0.
    int (*screen_capture_unavailable)(morvik_message reason);
    int (*screen_unreachable)(morvik_message reason);
    void (*get_shareable_displays)(morvik_displays_answer answer, void* context);
    uint32_t (*main_display_id)(void);

    // desktop_windows.h: every top-level window to answer, in the desktop's
    // order; activating answers done only once the window is the active one.
    int (*list_windows)(morvik_window_answer answer, void* context, morvik_message failure);
    int (*activate_window)(const char* id, morvik_message failure);
    // clipboard.h: selection 0 is the clipboard, 1 the primary selection.
    int (*read_selection)(int32_t selection, morvik_text_answer answer, void* context, morvik_message failure);
    int (*write_selection)(int32_t selection, const char* text, size_t size, morvik_message failure);
    // accessibility.h, what the accessibility tree needs of the desktop (a
    // window's origin comes from list_windows).
    // Where the tree's screen coordinates have their origin, in the desktop's
    // coordinates (X11: the root window's corner, which a main monitor that
    // is not the first is right of or below).
    void (*accessibility_screen_origin)(double* x, double* y);
    // The accessibility bus that the desktop names to its clients (X11: the
    // root window's AT_SPI_BUS): 1 and the address, else 0; writing it gives
    // 1 once it is written, 0 where the desktop has no such place.
    int (*read_accessibility_bus_hint)(morvik_message address);
    int (*write_accessibility_bus_hint)(const char* address);
};

}  // extern "C"

namespace platform {

// The backend this process runs on, chosen once at its first use, for the
// life of the process. Each program links the definition of its choice.
const morvik_desktop_backend& backend();

// That backend once backend() has chosen it, else null: the process has done
// nothing on any desktop yet, and owes none a clean-up.
const morvik_desktop_backend* chosen_backend();

// For a backend's functions: a French message into the caller's buffer, cut to fit.
inline void write_message(morvik_message out, const char* text) {
    if (out.data != nullptr && out.size > 0) std::snprintf(out.data, out.size, "%s", text);
}

}  // namespace platform
