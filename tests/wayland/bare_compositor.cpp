// A compositor that offers a seat and an output and nothing else, as desktops
// without the wlroots protocols do: morvik-wayland-bare-compositor SOCKET
// serves on the socket SOCKET in XDG_RUNTIME_DIR, says "ready", and runs until
// it is killed.
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <cstdio>

namespace {

// Clients may bind them; none of their requests is ever answered.
void bind_bare(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* resource = wl_resource_create(client, static_cast<const wl_interface*>(data),
                                               static_cast<int>(version), id);
    if (resource == nullptr) wl_client_post_no_memory(client);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    wl_display* display = wl_display_create();
    if (display == nullptr || wl_display_add_socket(display, argv[1]) != 0) return 1;
    wl_global_create(display, &wl_seat_interface, 1, const_cast<wl_interface*>(&wl_seat_interface), bind_bare);
    wl_global_create(display, &wl_output_interface, 1, const_cast<wl_interface*>(&wl_output_interface), bind_bare);
    std::printf("ready\n");
    std::fflush(stdout);
    wl_display_run(display);
    wl_display_destroy(display);
    return 0;
}
