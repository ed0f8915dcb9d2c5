// A small Wayland client for the capture tests: a window of known contents,
// changed when told to; alone on the output it covers it, tiled, or with the
// argument "fullscreen" as a fullscreen window, which a compositor may show
// without composing. Commands, one per line on standard input;
// "ok WIDTH HEIGHT" on standard output once the compositor has shown each
// (its frame callback came), the first one for the opening picture:
//   quads          red, green, blue and white quarters (top left, top right,
//                  bottom left, bottom right): the opening picture
//   solid RRGGBB   the whole window in one colour
//   picture PATH   a raw file of the window's size, 4 bytes a pixel in memory
//                  order blue, green, red, ignored
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/wayland/wayland_shm_buffer.h"
#include "xdg-shell-client-protocol.h"

namespace {

struct Painter {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* shell_surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    int32_t width = 0, height = 0;  // as the last configure asked
    bool configured = false;
    bool shown = false;  // the frame callback of the last picture came
    bool closed = false;
    std::string picture = "quads";
    std::unique_ptr<wayland::ShmBuffer> buffer;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* p = static_cast<Painter*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        p->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        p->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        p->shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

void on_ping(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener shell_listener = {on_ping};

void on_toplevel_configure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    auto* p = static_cast<Painter*>(data);
    if (width > 0) p->width = width;
    if (height > 0) p->height = height;
}
void on_toplevel_close(void* data, xdg_toplevel*) { static_cast<Painter*>(data)->closed = true; }
// Sent from xdg-shell version 4 on; we bind version 1.
void on_toplevel_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void on_toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener toplevel_listener = {on_toplevel_configure, on_toplevel_close, on_toplevel_bounds,
                                                 on_toplevel_capabilities};

void draw(Painter& p);

void on_surface_configure(void* data, xdg_surface* shell_surface, uint32_t serial) {
    auto* p = static_cast<Painter*>(data);
    xdg_surface_ack_configure(shell_surface, serial);
    p->configured = true;
    draw(*p);
}
const xdg_surface_listener surface_listener = {on_surface_configure};

void on_frame_done(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    static_cast<Painter*>(data)->shown = true;
}
const wl_callback_listener frame_listener = {on_frame_done};

void fill(wayland::ShmBuffer& buffer, uint32_t rgb, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const wayland::BufferLayout& layout = buffer.layout();
    for (int32_t y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(buffer.pixels() + static_cast<size_t>(y) * layout.stride);
        for (int32_t x = x0; x < x1; ++x) row[x] = rgb;
    }
}

// XRGB8888 is a native 32-bit word 0xXXRRGGBB.
void paint(Painter& p, wayland::ShmBuffer& buffer) {
    std::istringstream words(p.picture);
    std::string command;
    words >> command;
    int32_t w = p.width, h = p.height, half_w = w / 2, half_h = h / 2;
    if (command == "solid") {
        std::string rgb;
        words >> rgb;
        fill(buffer, static_cast<uint32_t>(std::strtoul(rgb.c_str(), nullptr, 16)), 0, 0, w, h);
        return;
    }
    if (command == "picture") {
        std::string path;
        words >> path;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        size_t row = static_cast<size_t>(w) * 4;
        for (int32_t y = 0; file != nullptr && y < h; ++y)
            if (std::fread(buffer.pixels() + static_cast<size_t>(y) * buffer.layout().stride, 1, row, file) != row)
                break;
        if (file != nullptr) std::fclose(file);
        return;
    }
    fill(buffer, 0xFF0000, 0, 0, half_w, half_h);
    fill(buffer, 0x00FF00, half_w, 0, w, half_h);
    fill(buffer, 0x0000FF, 0, half_h, half_w, h);
    fill(buffer, 0xFFFFFF, half_w, half_h, w, h);
}

void draw(Painter& p) {
    if (!p.configured) return;
    if (p.width <= 0 || p.height <= 0) {
        // A compositor that leaves the size to us.
        p.width = 640;
        p.height = 480;
    }
    // A fresh buffer each time, so none is written while the compositor reads it.
    p.buffer = wayland::ShmBuffer::create(p.shm, {WL_SHM_FORMAT_XRGB8888, p.width, p.height, p.width * 4});
    if (!p.buffer) {
        std::fprintf(stderr, "painter: no shared memory\n");
        std::exit(1);
    }
    paint(p, *p.buffer);
    p.shown = false;
    wl_surface_attach(p.surface, p.buffer->buffer(), 0, 0);
    wl_surface_damage_buffer(p.surface, 0, 0, p.width, p.height);
    wl_callback_add_listener(wl_surface_frame(p.surface), &frame_listener, &p);
    wl_surface_commit(p.surface);
}

// Dispatches until the last picture has been shown.
void wait_until_shown(Painter& p) {
    while (!p.shown && !p.closed)
        if (wl_display_dispatch(p.display) < 0) std::exit(1);
    std::cout << "ok " << p.width << " " << p.height << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    bool fullscreen = argc > 1 && std::strcmp(argv[1], "fullscreen") == 0;
    Painter p;
    p.display = wl_display_connect(nullptr);
    if (p.display == nullptr) {
        std::fprintf(stderr, "painter: no compositor\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(p.display), &registry_listener, &p);
    wl_display_roundtrip(p.display);
    if (p.compositor == nullptr || p.shm == nullptr || p.shell == nullptr) {
        std::fprintf(stderr, "painter: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
        return 1;
    }
    xdg_wm_base_add_listener(p.shell, &shell_listener, &p);
    p.surface = wl_compositor_create_surface(p.compositor);
    p.shell_surface = xdg_wm_base_get_xdg_surface(p.shell, p.surface);
    xdg_surface_add_listener(p.shell_surface, &surface_listener, &p);
    p.toplevel = xdg_surface_get_toplevel(p.shell_surface);
    xdg_toplevel_add_listener(p.toplevel, &toplevel_listener, &p);
    xdg_toplevel_set_title(p.toplevel, "morvik-wayland-painter");
    xdg_toplevel_set_app_id(p.toplevel, "morvik-wayland-painter");
    if (fullscreen) xdg_toplevel_set_fullscreen(p.toplevel, nullptr);
    wl_surface_commit(p.surface);
    wait_until_shown(p);

    std::string pending;
    for (;;) {
        while (wl_display_prepare_read(p.display) != 0) wl_display_dispatch_pending(p.display);
        wl_display_flush(p.display);
        pollfd watched[2] = {{0, POLLIN, 0}, {wl_display_get_fd(p.display), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) return 1;
        if (watched[1].revents & POLLIN)
            wl_display_read_events(p.display);
        else
            wl_display_cancel_read(p.display);
        if (wl_display_dispatch_pending(p.display) < 0 || p.closed) return 1;
        if ((watched[0].revents & (POLLIN | POLLHUP)) == 0) continue;
        char chunk[256];
        ssize_t got = read(0, chunk, sizeof chunk);
        if (got <= 0) return 0;
        pending.append(chunk, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            p.picture = pending.substr(0, end);
            pending.erase(0, end + 1);
            draw(p);
            wait_until_shown(p);
        }
    }
}
