/*
 * Connects, then lets the registry's announcements fill a SeatGlobals through the listener, which
 * binds the first seat and the first matching manager it hears of.
 */
#include "platform/wayland/wayland_seat_globals.h"

#include <algorithm>
#include <cstring>

namespace wayland {

namespace {

struct Wanted {
    SeatGlobals& globals;
    const wl_interface* interface;
    uint32_t version;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto& wanted = *static_cast<Wanted*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && wanted.globals.seat == nullptr)
        wanted.globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    // Binding above the announced version is a protocol error: announced 1, asked 2 binds 1, so
    // callers check the version they got.
    if (std::strcmp(interface, wanted.interface->name) == 0 && wanted.globals.manager == nullptr)
        wanted.globals.manager =
            wl_registry_bind(registry, name, wanted.interface, std::min(version, wanted.version));
}

// libwayland aborts on an event whose handler is null, so this stays though it does nothing.
void on_global_remove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener registry_listener{on_global, on_global_remove};

}  // namespace

SeatGlobals bind_seat_and_manager(const wl_interface* interface, uint32_t version) {
    SeatGlobals globals;
    globals.display.reset(wl_display_connect(nullptr));
    if (!globals.display) return globals;
    Wanted wanted{globals, interface, version};
    wl_registry* registry = wl_display_get_registry(globals.display.get());
    wl_registry_add_listener(registry, &registry_listener, &wanted);
    wl_display_roundtrip(globals.display.get());
    // The listener's data is on this stack frame, so the registry goes before returning; what it
    // bound lives on.
    wl_registry_destroy(registry);
    return globals;
}

}  // namespace wayland
