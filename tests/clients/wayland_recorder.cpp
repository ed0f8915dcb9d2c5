// A small Wayland client for the tests: a window that logs the input it
// receives, the Wayland counterpart of the X recorder (tests/x11/recorder.cpp).
//
//   morvik-wayland-recorder [fullscreen]
//
// Opens a toplevel (alone on a tiling compositor's output without borders it
// covers the output, so surface coordinates are the output's; fullscreen on
// any other compositor) and writes one line per event on standard output,
// flushed at once:
//
//   ready
//   focused                        the window has the keyboard focus
//   enter X Y                      the pointer came onto the window there
//   focus                          the window has the keyboard's focus
//   keymap                         the compositor gave a keymap (another layout)
//   motion X Y
//   button CODE STATE MODS         CODE the evdev code (272 left...), STATE 1 down, 0 up
//   axis AXIS VALUE STEPS MODS     AXIS 0 vertical, 1 horizontal; STEPS the
//                                  discrete steps of that frame (0: none told)
//   key KEYCODE SYM STATE MODS     KEYCODE evdev + 8, as X numbers keys; SYM
//                                  the keysym's name through the keymap the
//                                  compositor gave, in the state before the key
//   modifiers MODS                 the compositor told of other modifiers held
//   sync
//
// X and Y are rounded to two decimals. MODS is the modifiers that the
// compositor had told of before the event, as shift+ctrl+alt+super, or "-".
// A line "sync" on standard input is answered with "sync" once the compositor
// has answered a round trip: every event that it sent before is logged above.
// The recorder runs until its standard input ends or the compositor goes away.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/linux/shared/xkb_refs.h"
#include "tests/clients/wayland_window.h"

namespace {

struct Recorder {
    test_client::Window window;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    platform::XkbContextRef context{xkb_context_new(XKB_CONTEXT_NO_FLAGS)};
    platform::XkbKeymapRef keymap;
    platform::XkbStateRef state;
    std::string mods = "-";
    int32_t steps[2] = {0, 0};  // discrete steps of the frame so far, per axis
    double values[2] = {0, 0};
    bool turned[2] = {false, false};
};

void emit(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string decimal(wl_fixed_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", wl_fixed_to_double(value));
    return text;
}

std::string held_modifiers(xkb_state* state) {
    std::string out;
    const std::pair<const char*, const char*> names[] = {
        {XKB_MOD_NAME_SHIFT, "shift"}, {XKB_MOD_NAME_CTRL, "ctrl"}, {XKB_MOD_NAME_ALT, "alt"}, {XKB_MOD_NAME_LOGO, "super"}};
    for (const auto& [xkb_name, ours] : names)
        if (xkb_state_mod_name_is_active(state, xkb_name, XKB_STATE_MODS_DEPRESSED) > 0)
            out += (out.empty() ? "" : "+") + std::string(ours);
    return out.empty() ? "-" : out;
}

void on_enter(void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
    emit("enter " + decimal(x) + " " + decimal(y));
}
void on_leave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void on_motion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    emit("motion " + decimal(x) + " " + decimal(y));
}
void on_button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    emit("button " + std::to_string(button) + " " + std::to_string(state) + " " + static_cast<Recorder*>(data)->mods);
}
void on_axis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
    auto* r = static_cast<Recorder*>(data);
    if (axis > 1) return;
    r->values[axis] += wl_fixed_to_double(value);
    r->turned[axis] = true;
}
// One turn of the wheel is told in pieces; the frame ends it.
void on_frame(void* data, wl_pointer*) {
    auto* r = static_cast<Recorder*>(data);
    for (int axis = 0; axis < 2; ++axis) {
        if (!r->turned[axis]) continue;
        char value[32];
        std::snprintf(value, sizeof value, "%.2f", r->values[axis]);
        emit("axis " + std::to_string(axis) + " " + value + " " + std::to_string(r->steps[axis]) + " " + r->mods);
        r->turned[axis] = false;
        r->values[axis] = 0;
        r->steps[axis] = 0;
    }
}
void on_axis_source(void*, wl_pointer*, uint32_t) {}
void on_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
void on_axis_discrete(void* data, wl_pointer*, uint32_t axis, int32_t discrete) {
    if (axis <= 1) static_cast<Recorder*>(data)->steps[axis] += discrete;
}
// Sent from wl_seat version 8 on; we bind 7 at most.
void on_axis_value120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener pointer_listener = {on_enter,       on_leave,     on_motion,        on_button,
                                              on_axis,        on_frame,     on_axis_source,   on_axis_stop,
                                              on_axis_discrete, on_axis_value120};

void on_keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* r = static_cast<Recorder*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            r->state.reset();
            r->keymap.reset(xkb_keymap_new_from_string(r->context.get(), static_cast<const char*>(text),
                                                       XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
            if (r->keymap) r->state.reset(xkb_state_new(r->keymap.get()));
            munmap(text, size);
        }
    }
    close(fd);
    emit("keymap");
}
void on_keyboard_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) { emit("focused"); }
void on_keyboard_leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void on_key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    auto* r = static_cast<Recorder*>(data);
    char name[64] = "NoSymbol";
    if (r->state) xkb_keysym_get_name(xkb_state_key_get_one_sym(r->state.get(), key + 8), name, sizeof name);
    emit("key " + std::to_string(key + 8) + " " + name + " " + std::to_string(state) + " " + r->mods);
}
void on_modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                  uint32_t group) {
    auto* r = static_cast<Recorder*>(data);
    if (!r->state) return;
    xkb_state_update_mask(r->state.get(), depressed, latched, locked, 0, 0, group);
    std::string mods = held_modifiers(r->state.get());
    if (mods != r->mods) emit("modifiers " + mods);
    r->mods = mods;
}
void on_repeat_info(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener keyboard_listener = {on_keymap, on_keyboard_enter, on_keyboard_leave,
                                                on_key,    on_modifiers,      on_repeat_info};

// A compositor makes a client's pointer inert when the seat's last pointer
// goes (a virtual one, with the process that made it), and a client asks for
// a new one when the seat has one again: so does the recorder.
void on_capabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto* r = static_cast<Recorder*>(data);
    bool has_pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (has_pointer && r->pointer == nullptr) {
        r->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(r->pointer, &pointer_listener, r);
    } else if (!has_pointer && r->pointer != nullptr) {
        wl_pointer_release(r->pointer);
        r->pointer = nullptr;
    }
    bool has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (has_keyboard && r->keyboard == nullptr) {
        r->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(r->keyboard, &keyboard_listener, r);
    } else if (!has_keyboard && r->keyboard != nullptr) {
        wl_keyboard_release(r->keyboard);
        r->keyboard = nullptr;
    }
}
void on_seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener seat_listener = {on_capabilities, on_seat_name};

// Version 3 lets go of inert devices, 5 tells the wheel's discrete steps; 8
// would tell them in 120ths instead.
void bind_seat(Recorder& r, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, wl_seat_interface.name) != 0 || r.seat != nullptr || version < 5) return;
    r.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 7u)));
    wl_seat_add_listener(r.seat, &seat_listener, &r);
}

void on_sync_done(void*, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    emit("sync");
}
const wl_callback_listener sync_listener = {on_sync_done};

}  // namespace

int main(int argc, char** argv) {
    // Static, so that what the recorder holds is still held when main returns
    // and the leak checker of a sanitized build looks: it lives as long as
    // the process.
    static Recorder r;
    r.window.on_global = [](wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        bind_seat(r, registry, name, interface, version);
    };
    // A plain grey window of the configured size.
    r.window.on_configure = [] {
        test_client::show(r.window, [](wayland::ShmBuffer& buffer) {
            std::memset(buffer.pixels(), 0x80, buffer.layout().bytes());
        });
    };
    test_client::open_window(r.window, "morvik-wayland-recorder", argc > 1 && std::strcmp(argv[1], "fullscreen") == 0);
    if (r.seat == nullptr) {
        std::fprintf(stderr, "the compositor lacks wl_seat version 5\n");
        return 1;
    }
    emit("ready");
    return test_client::run_with_input_lines(r.window, [](const std::string& line) {
        if (line == "sync") wl_callback_add_listener(wl_display_sync(r.window.display), &sync_listener, &r);
    });
}
