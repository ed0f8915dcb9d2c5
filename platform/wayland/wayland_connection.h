// A connection to a Wayland compositor with the globals that the backend
// binds: the seat, the outputs, shared memory, xdg-output, and the wlroots
// protocols for virtual input and screen copies. Each thread that talks to the
// compositor (commands, capture) opens a connection of its own.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace wayland {

// A protocol object, destroyed with its interface's destroy (or release) request.
struct ProxyDeleter {
    void operator()(wl_registry* proxy) const noexcept { wl_registry_destroy(proxy); }
    void operator()(wl_seat* proxy) const noexcept { wl_seat_destroy(proxy); }
    void operator()(wl_keyboard* proxy) const noexcept;
    void operator()(wl_output* proxy) const noexcept { wl_output_destroy(proxy); }
    void operator()(wl_shm* proxy) const noexcept { wl_shm_destroy(proxy); }
    void operator()(zxdg_output_manager_v1* proxy) const noexcept { zxdg_output_manager_v1_destroy(proxy); }
    void operator()(zxdg_output_v1* proxy) const noexcept { zxdg_output_v1_destroy(proxy); }
    void operator()(zwlr_virtual_pointer_manager_v1* proxy) const noexcept {
        zwlr_virtual_pointer_manager_v1_destroy(proxy);
    }
    void operator()(zwlr_virtual_pointer_v1* proxy) const noexcept { zwlr_virtual_pointer_v1_destroy(proxy); }
    void operator()(zwp_virtual_keyboard_manager_v1* proxy) const noexcept {
        zwp_virtual_keyboard_manager_v1_destroy(proxy);
    }
    void operator()(zwp_virtual_keyboard_v1* proxy) const noexcept { zwp_virtual_keyboard_v1_destroy(proxy); }
    void operator()(zwlr_screencopy_manager_v1* proxy) const noexcept { zwlr_screencopy_manager_v1_destroy(proxy); }
    // The protocol has no request that ends it: the device goes with the connection.
    void operator()(org_kde_kwin_fake_input* proxy) const noexcept { org_kde_kwin_fake_input_destroy(proxy); }
    void operator()(zwlr_data_control_manager_v1* proxy) const noexcept { zwlr_data_control_manager_v1_destroy(proxy); }
    void operator()(zwlr_data_control_device_v1* proxy) const noexcept { zwlr_data_control_device_v1_destroy(proxy); }
    void operator()(zwlr_data_control_source_v1* proxy) const noexcept { zwlr_data_control_source_v1_destroy(proxy); }
    void operator()(zwlr_data_control_offer_v1* proxy) const noexcept { zwlr_data_control_offer_v1_destroy(proxy); }
};
template <typename T>
using Owned = std::unique_ptr<T, ProxyDeleter>;

struct DisplayDeleter {
    void operator()(wl_display* display) const noexcept { wl_display_disconnect(display); }
};
using DisplayRef = std::unique_ptr<wl_display, DisplayDeleter>;

// What a user of the connection may need from the compositor.
// fake_input is kwin's (pointer and keys through the compositor's own
// keymap), data_control the wlroots clipboard that kwin offers too.
enum class Protocol { seat, output, shm, xdg_output, virtual_pointer, virtual_keyboard, screencopy, fake_input, data_control };

// The interface's name, as the compositor's registry and its documentation
// write it.
const char* interface_name(Protocol protocol);

// A wl_output as the registry announced it; it goes when the registry removes
// that global.
struct OutputGlobal {
    uint32_t global = 0;
    Owned<wl_output> output;
    // WL_OUTPUT_TRANSFORM_*: how the output's own pixels (what screen copies
    // hold) are turned from the picture that its clients see, as of its last
    // done event.
    uint32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    uint32_t transform_coming = WL_OUTPUT_TRANSFORM_NORMAL;  // told, not yet done
    uint64_t* layout_changes = nullptr;  // the connection's, bumped when the transform changes
};

struct Connection {
    // Declared first, so it is disconnected after every object below is destroyed.
    DisplayRef display;
    Owned<wl_registry> registry;
    Owned<wl_seat> seat;  // the first seat announced
    uint32_t seat_capabilities = 0;         // WL_SEAT_CAPABILITY_* as last announced
    // As first announced: what the seat had before a device that binding a
    // global made (kwin's fake input) came.
    std::optional<uint32_t> first_seat_capabilities;
    Owned<wl_shm> shm;
    Owned<zxdg_output_manager_v1> xdg_output_manager;
    Owned<zwlr_virtual_pointer_manager_v1> virtual_pointer_manager;
    Owned<zwp_virtual_keyboard_manager_v1> virtual_keyboard_manager;
    Owned<zwlr_screencopy_manager_v1> screencopy_manager;
    Owned<org_kde_kwin_fake_input> fake_input;
    bool kde_globals = false;  // the registry announced interfaces of kwin's own (org_kde_*)
    Owned<zwlr_data_control_manager_v1> data_control_manager;
    // Kept in the order announced; each element stays where it is while it lives.
    std::vector<std::unique_ptr<OutputGlobal>> outputs;
    // Bumped whenever an output comes or goes, so users of the list see it.
    uint64_t outputs_changed = 0;
    // Bumped whenever the outputs' layout changes as far as this connection
    // has read: an output came or went, was turned, moved or took another
    // size (wayland_main_output.h follows the last two).
    uint64_t layout_changes = 0;
};
using ConnectionRef = std::unique_ptr<Connection>;

// Connects to the compositor named by name (a socket name in XDG_RUNTIME_DIR or
// an absolute path; null: WAYLAND_DISPLAY, as libwayland reads it), binds the
// globals above that it offers, at the highest version we use, and waits for
// their first events. Null, with a French message in why, when there is no such
// compositor or it offers none of a protocol in needed (the message names
// every one missing).
ConnectionRef connect_compositor(const char* name, std::initializer_list<Protocol> needed, std::string& why);

// The protocols of needed that the connection lacks.
std::vector<Protocol> missing_protocols(const Connection& connection, std::initializer_list<Protocol> needed);

// Sends every request made so far, waits until the compositor has handled them
// and dispatches the events it sent back. False, with a French message in why,
// when the connection is broken.
bool round_trip(Connection& connection, std::string& why);
// The same, with at_answer run when the compositor's answer comes: after the
// events that it sent before, before those that it sent after.
bool round_trip(Connection& connection, std::string& why, const std::function<void()>& at_answer);

// Dispatches the events that the compositor has sent by now (a change of the
// outputs made while nobody was reading), without waiting for more. False,
// with a French message in why, when the connection is broken (a compositor
// that hung up is found by the next round trip).
bool dispatch_arrived(Connection& connection, std::string& why);

// Whether there is no connection, or it broke (the compositor hung up or
// refused a request).
bool connection_broken(const ConnectionRef& connection);

// Why the connection broke, in French.
std::string broken_message(const Connection& connection);

}  // namespace wayland
