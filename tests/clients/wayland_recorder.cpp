// A small Wayland client for the tests: a window that logs the input it
// receives, the Wayland counterpart of the X recorder (tests/x11/recorder.cpp).
//
//   morvik-wayland-recorder
//
// Opens a toplevel (alone on a tiling compositor's output without borders it
// covers the output, so surface coordinates are the output's) and writes one
// line per event on standard output, flushed at once:
//
//   ready
//   enter X Y                      the pointer came onto the window there
//   motion X Y
//   button CODE STATE MODS         CODE the evdev code (272 left...), STATE 1 down, 0 up
//   axis AXIS VALUE STEPS MODS     AXIS 0 vertical, 1 horizontal; STEPS the
//                                  discrete steps of that frame (0: none told)
//   key KEYCODE SYM STATE MODS     KEYCODE evdev + 8, as X numbers keys; SYM
//                                  the keysym's name through the keymap the
//                                  compositor gave, in the state before the key
//   sync
//
// X and Y are rounded to two decimals. MODS is the modifiers that the
// compositor had told of before the event, as shift+ctrl+alt+super, or "-".
// A line "sync" on standard input is answered with "sync" once the compositor
// has answered a round trip: every event that it sent before is logged above.
// The recorder runs until its standard input ends or the compositor goes away.
#include <poll.h>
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

#include "platform/wayland/wayland_shm_buffer.h"
#include "platform/wayland/wayland_xkb.h"
#include "xdg-shell-client-protocol.h"

namespace {

struct Recorder {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_surface* surface = nullptr;
    int32_t width = 0, height = 0;
    bool shown = false;
    bool closed = false;
    std::unique_ptr<wayland::ShmBuffer> buffer;
    wayland::XkbContextRef context{xkb_context_new(XKB_CONTEXT_NO_FLAGS)};
    wayland::XkbKeymapRef keymap;
    wayland::XkbStateRef state;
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
}
void on_keyboard_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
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
    r->mods = held_modifiers(r->state.get());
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

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* r = static_cast<Recorder*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        r->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        r->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        r->shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && r->seat == nullptr) {
        // Version 3 lets go of inert devices, 5 tells the wheel's discrete
        // steps; 8 would tell them in 120ths instead.
        if (version < 5) return;
        r->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 7u)));
        wl_seat_add_listener(r->seat, &seat_listener, r);
    }
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

void on_ping(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener shell_listener = {on_ping};

void on_toplevel_configure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    auto* r = static_cast<Recorder*>(data);
    if (width > 0) r->width = width;
    if (height > 0) r->height = height;
}
void on_toplevel_close(void* data, xdg_toplevel*) { static_cast<Recorder*>(data)->closed = true; }
void on_toplevel_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void on_toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener toplevel_listener = {on_toplevel_configure, on_toplevel_close, on_toplevel_bounds,
                                                 on_toplevel_capabilities};

void on_frame_done(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    static_cast<Recorder*>(data)->shown = true;
}
const wl_callback_listener frame_listener = {on_frame_done};

// A plain grey window of the configured size.
void on_surface_configure(void* data, xdg_surface* shell_surface, uint32_t serial) {
    auto* r = static_cast<Recorder*>(data);
    xdg_surface_ack_configure(shell_surface, serial);
    if (r->width <= 0 || r->height <= 0) {
        r->width = 640;
        r->height = 480;
    }
    if (r->buffer && r->buffer->layout().width == r->width && r->buffer->layout().height == r->height) {
        wl_surface_commit(r->surface);
        return;
    }
    r->buffer = wayland::ShmBuffer::create(r->shm, {WL_SHM_FORMAT_XRGB8888, r->width, r->height, r->width * 4});
    if (!r->buffer) {
        std::fprintf(stderr, "recorder: no shared memory\n");
        std::exit(1);
    }
    std::memset(r->buffer->pixels(), 0x80, r->buffer->layout().bytes());
    wl_surface_attach(r->surface, r->buffer->buffer(), 0, 0);
    wl_surface_damage_buffer(r->surface, 0, 0, r->width, r->height);
    wl_callback_add_listener(wl_surface_frame(r->surface), &frame_listener, r);
    wl_surface_commit(r->surface);
}
const xdg_surface_listener surface_listener = {on_surface_configure};

void on_sync_done(void*, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    emit("sync");
}
const wl_callback_listener sync_listener = {on_sync_done};

}  // namespace

int main() {
    Recorder r;
    r.display = wl_display_connect(nullptr);
    if (r.display == nullptr) {
        std::fprintf(stderr, "recorder: no compositor\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(r.display), &registry_listener, &r);
    wl_display_roundtrip(r.display);
    if (r.compositor == nullptr || r.shm == nullptr || r.shell == nullptr || r.seat == nullptr) {
        std::fprintf(stderr, "recorder: the compositor lacks wl_compositor, wl_shm, xdg_wm_base or wl_seat 5\n");
        return 1;
    }
    xdg_wm_base_add_listener(r.shell, &shell_listener, &r);
    r.surface = wl_compositor_create_surface(r.compositor);
    xdg_surface* shell_surface = xdg_wm_base_get_xdg_surface(r.shell, r.surface);
    xdg_surface_add_listener(shell_surface, &surface_listener, &r);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell_surface);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, &r);
    xdg_toplevel_set_title(toplevel, "morvik-wayland-recorder");
    xdg_toplevel_set_app_id(toplevel, "morvik-wayland-recorder");
    wl_surface_commit(r.surface);
    while (!r.shown && !r.closed)
        if (wl_display_dispatch(r.display) < 0) return 1;
    emit("ready");

    std::string pending;
    for (;;) {
        while (wl_display_prepare_read(r.display) != 0) wl_display_dispatch_pending(r.display);
        wl_display_flush(r.display);
        pollfd watched[2] = {{0, POLLIN, 0}, {wl_display_get_fd(r.display), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) return 1;
        if (watched[1].revents & POLLIN)
            wl_display_read_events(r.display);
        else
            wl_display_cancel_read(r.display);
        if (wl_display_dispatch_pending(r.display) < 0 || r.closed) return 1;
        if ((watched[0].revents & (POLLIN | POLLHUP)) == 0) continue;
        char chunk[256];
        ssize_t got = read(0, chunk, sizeof chunk);
        if (got <= 0) return 0;
        pending.append(chunk, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            if (pending.compare(0, end, "sync") == 0)
                wl_callback_add_listener(wl_display_sync(r.display), &sync_listener, &r);
            pending.erase(0, end + 1);
        }
    }
}
