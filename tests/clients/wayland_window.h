// What the tests' own Wayland clients (the painter, the recorder) share: a
// connection with its globals, one toplevel window showing pictures of ours
// in shared memory, and a loop that reads commands from standard input while
// the compositor's events are dispatched.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/wayland/wayland_shm_buffer.h"
#include "xdg-shell-client-protocol.h"

namespace test_client {

struct Window {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* shell_surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    int32_t width = 0, height = 0;  // as the last configure asked (640 x 480 if it left them to us)
    bool configured = false;
    bool shown = false;  // the frame callback of the last picture came
    bool closed = false;
    std::unique_ptr<wayland::ShmBuffer> buffer;

    // Each configure, once acknowledged (then width and height are set): the
    // client shows its picture.
    std::function<void()> on_configure;
    // Each global of the registry that is none of the above.
    std::function<void(wl_registry*, uint32_t name, const char* interface, uint32_t version)> on_global;
};

// Connects to the compositor of the environment and opens the toplevel with
// that app_id (and title), fullscreen if asked; returns once it has been
// configured and shown. Exits with a message on standard error (status 1)
// when that cannot be.
void open_window(Window& window, const char* app_id, bool fullscreen = false);

// Shows a fresh buffer of the window's size (none is written while the
// compositor reads it), drawn by draw; shown becomes true once the compositor
// has shown it.
void show(Window& window, const std::function<void(wayland::ShmBuffer&)>& draw);

// Dispatches until the last picture has been shown.
void wait_until_shown(Window& window);

// Dispatches the compositor's events and hands each line of standard input
// (without its line feed) to on_line, until standard input ends (status 0)
// or the compositor goes away or closes the window (status 1).
int run_with_input_lines(Window& window, const std::function<void(const std::string&)>& on_line);

}  // namespace test_client
