/*
 * Opens one xdg-shell window on the compositor of the environment and runs a client's event loop
 * around it. The listeners get the Window as their data pointer and leave what they learn in its
 * fields, while open_window, wait_until_shown and run_with_input_lines dispatch events and watch
 * those fields. A configure leads through on_configure to show, whose frame callback sets shown. A
 * client therefore sets on_global and on_configure before open_window: with no picture shown from
 * on_configure, the wait at its end would go on until the window is closed.
 */
#include "tests/clients/wayland_window.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace test_client {

namespace {

[[noreturn]] void give_up(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::exit(1);
}

// Runs inside the round trip of open_window. wl_compositor is bound at version 4 because
// wl_surface_damage_buffer, which show uses, exists from that version on.
void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* w = static_cast<Window*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        w->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        w->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        w->shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (w->on_global)
        w->on_global(registry, name, interface, version);
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

void on_ping(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener shell_listener = {on_ping};

// Zero leaves a dimension to the client, and each is tested apart: 0 x 500 keeps the old width and
// takes the height 500. The surface configure that follows makes the pair take effect.
void on_toplevel_configure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    auto* w = static_cast<Window*>(data);
    if (width > 0) w->width = width;
    if (height > 0) w->height = height;
}
void on_toplevel_close(void* data, xdg_toplevel*) { static_cast<Window*>(data)->closed = true; }
// Sent from xdg-shell version 4 on; we bind version 1.
void on_toplevel_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void on_toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener toplevel_listener = {on_toplevel_configure, on_toplevel_close, on_toplevel_bounds,
                                                 on_toplevel_capabilities};

void on_surface_configure(void* data, xdg_surface* shell_surface, uint32_t serial) {
    auto* w = static_cast<Window*>(data);
    // The acknowledgement comes before on_configure, since the commit in show must follow it to
    // count as the answer to this configure.
    xdg_surface_ack_configure(shell_surface, serial);
    // One missing dimension replaces both: 800 x 0 becomes 640 x 480.
    if (w->width <= 0 || w->height <= 0) {
        // A compositor that leaves the size to us.
        w->width = 640;
        w->height = 480;
    }
    w->configured = true;
    if (w->on_configure) w->on_configure();
}
const xdg_surface_listener surface_listener = {on_surface_configure};

void on_frame_done(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    static_cast<Window*>(data)->shown = true;
}
const wl_callback_listener frame_listener = {on_frame_done};

}  // namespace

void open_window(Window& w, const char* app_id, bool fullscreen) {
    w.display = wl_display_connect(nullptr);
    if (w.display == nullptr) give_up("no compositor");
    wl_registry_add_listener(wl_display_get_registry(w.display), &registry_listener, &w);
    // One round trip is enough for the globals, which the registry announces as soon as it is
    // asked for.
    wl_display_roundtrip(w.display);
    if (w.compositor == nullptr || w.shm == nullptr || w.shell == nullptr)
        give_up("the compositor lacks wl_compositor, wl_shm or xdg_wm_base");
    xdg_wm_base_add_listener(w.shell, &shell_listener, &w);
    w.surface = wl_compositor_create_surface(w.compositor);
    w.shell_surface = xdg_wm_base_get_xdg_surface(w.shell, w.surface);
    xdg_surface_add_listener(w.shell_surface, &surface_listener, &w);
    w.toplevel = xdg_surface_get_toplevel(w.shell_surface);
    xdg_toplevel_add_listener(w.toplevel, &toplevel_listener, &w);
    xdg_toplevel_set_title(w.toplevel, app_id);
    xdg_toplevel_set_app_id(w.toplevel, app_id);
    if (fullscreen) xdg_toplevel_set_fullscreen(w.toplevel, nullptr);
    // This first commit has no buffer: xdg-shell answers it with the configure, and only after
    // that may a picture be attached.
    wl_surface_commit(w.surface);
    while (!w.configured && !w.closed)
        if (wl_display_dispatch(w.display) < 0) give_up("the compositor went away");
    wait_until_shown(w);
}

void show(Window& w, const std::function<void(wayland::ShmBuffer&)>& draw) {
    w.buffer = wayland::ShmBuffer::create(w.shm, {WL_SHM_FORMAT_XRGB8888, w.width, w.height, w.width * 4});
    if (!w.buffer) give_up("no shared memory");
    draw(*w.buffer);
    w.shown = false;
    wl_surface_attach(w.surface, w.buffer->buffer(), 0, 0);
    wl_surface_damage_buffer(w.surface, 0, 0, w.width, w.height);
    // The frame callback belongs to the next commit, so it is asked for before it.
    wl_callback_add_listener(wl_surface_frame(w.surface), &frame_listener, &w);
    wl_surface_commit(w.surface);
}

void wait_until_shown(Window& w) {
    while (!w.shown && !w.closed)
        if (wl_display_dispatch(w.display) < 0) give_up("the compositor went away");
}

int run_with_input_lines(Window& w, const std::function<void(const std::string&)>& on_line) {
    std::string pending;
    for (;;) {
        while (wl_display_prepare_read(w.display) != 0) wl_display_dispatch_pending(w.display);
        // Requests still in the client's buffer must go out before poll sleeps, or their answers
        // would never come.
        wl_display_flush(w.display);
        pollfd watched[2] = {{0, POLLIN, 0}, {wl_display_get_fd(w.display), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) return 1;
        if (watched[1].revents & POLLIN)
            wl_display_read_events(w.display);
        else
            wl_display_cancel_read(w.display);
        // Reading only queues the events; the listeners run here.
        if (wl_display_dispatch_pending(w.display) < 0 || w.closed) return 1;
        if ((watched[0].revents & (POLLIN | POLLHUP)) == 0) continue;
        char chunk[256];
        ssize_t got = read(0, chunk, sizeof chunk);
        if (got <= 0) return 0;
        // A chunk may end inside a line: "sy" and then "nc\n" give one "sync". Text without a line
        // feed when the input ends is dropped.
        pending.append(chunk, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            on_line(line);
        }
    }
}

}  // namespace test_client
