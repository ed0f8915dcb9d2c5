/*
 * Opens a compositor connection, binds the globals it announces into one Connection record and
 * keeps that record current as events arrive. connect_compositor installs the registry listener;
 * its round trips then run on_global, which binds the interfaces it knows and attaches the seat
 * and output listeners. These callbacks run only while a caller dispatches, here or in a loop of
 * its own, so the lists and counters are as fresh as the last dispatch. Calls that take why leave
 * the reason for a failure there.
 */
#include "platform/wayland/wayland_connection.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/messages.h"

namespace wayland {

namespace {

// The highest version of each interface whose requests and events we use.
constexpr uint32_t seat_version = 5;
constexpr uint32_t output_version = 4;
constexpr uint32_t shm_version = 1;
constexpr uint32_t xdg_output_version = 3;
constexpr uint32_t virtual_pointer_version = 1;
constexpr uint32_t virtual_keyboard_version = 1;
constexpr uint32_t screencopy_version = 3;  // damage and linux-dmabuf events
constexpr uint32_t fake_input_version = 4;  // absolute motion and keys
constexpr uint32_t data_control_version = 1;

// Binding above the announced version is a protocol error that ends the connection, hence the
// smaller of the two: offered 7 and wanted 5 binds 5, offered 3 and wanted 5 binds 3. T must be
// the type that interface describes, since the cast checks nothing.
template <typename T>
T* bind(wl_registry* registry, uint32_t global, const wl_interface* interface, uint32_t offered, uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, global, interface, std::min(offered, wanted)));
}

void on_seat_capabilities(void* data, wl_seat*, uint32_t capabilities) {
    auto& connection = *static_cast<Connection*>(data);
    connection.seat_capabilities = capabilities;
    // The optional tells "not announced yet" from a seat announced with no devices, whose value is
    // 0. If 0 comes first and 3 (pointer and keyboard) later, seat_capabilities becomes 3 while
    // this stays 0.
    if (!connection.first_seat_capabilities) connection.first_seat_capabilities = capabilities;
}

void on_seat_name(void*, wl_seat*, const char*) {}

constexpr wl_seat_listener seat_listener{on_seat_capabilities, on_seat_name};

// Of an output's own events only its transform matters here (where it lies
// and how large it is, in the desktop's points, xdg-output tells); from
// version 2 on the changes of one update hold from its done event.
void on_output_done(void* data, wl_output*) {
    auto& global = *static_cast<OutputGlobal*>(data);
    // Compared before the assignment, so a done event that closes some other change leaves the
    // counter alone. With 0 in force and 1 coming, the first done adds one and a second done adds
    // nothing.
    if (global.transform != global.transform_coming) ++*global.layout_changes;
    global.transform = global.transform_coming;
}

void on_output_geometry(void* data, wl_output* output, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                        const char*, int32_t transform) {
    auto& global = *static_cast<OutputGlobal*>(data);
    global.transform_coming = static_cast<uint32_t>(transform);
    // A version 1 output sends no done event, so its geometry takes effect at once; otherwise the
    // new transform would stay in transform_coming.
    if (wl_output_get_version(output) < WL_OUTPUT_DONE_SINCE_VERSION) on_output_done(data, output);
}

void on_output_mode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}

void on_output_scale(void*, wl_output*, int32_t) {}
void on_output_name(void*, wl_output*, const char*) {}
void on_output_description(void*, wl_output*, const char*) {}

// Events without interest here still get an empty handler, because libwayland aborts when an event
// arrives for a null entry. Binding at most output_version keeps out events newer than this table.
constexpr wl_output_listener output_listener{on_output_geometry, on_output_mode,  on_output_done,
                                             on_output_scale,    on_output_name, on_output_description};

// Runs once for each global, both for those present at the start and for those that appear later.
// For every interface but wl_output the first one announced is kept and further ones are passed
// over; outputs are all collected.
void on_global(void* data, wl_registry* registry, uint32_t global, const char* interface, uint32_t version) {
    auto& connection = *static_cast<Connection*>(data);
    std::string name = interface;
    // Looks for the prefix at position 0 only, and counts any such interface, whether or not a
    // branch below binds it.
    if (name.rfind("org_kde_", 0) == 0) connection.kde_globals = true;
    if (name == wl_seat_interface.name && !connection.seat) {
        connection.seat.reset(bind<wl_seat>(registry, global, &wl_seat_interface, version, seat_version));
        wl_seat_add_listener(connection.seat.get(), &seat_listener, &connection);
    } else if (name == wl_output_interface.name) {
        auto output = std::make_unique<OutputGlobal>();
        output->global = global;
        // Points into the Connection itself, which therefore must not move while its outputs live;
        // connect_compositor allocates it on the heap and hands over only the pointer.
        output->layout_changes = &connection.layout_changes;
        output->output.reset(bind<wl_output>(registry, global, &wl_output_interface, version, output_version));
        // The listener keeps the OutputGlobal's raw address. Moving the unique_ptr into the
        // vector, or the vector growing, leaves the object where it is, so that address holds
        // until the output is erased.
        wl_output_add_listener(output->output.get(), &output_listener, output.get());
        connection.outputs.push_back(std::move(output));
        ++connection.outputs_changed;
        ++connection.layout_changes;
    } else if (name == wl_shm_interface.name && !connection.shm) {
        connection.shm.reset(bind<wl_shm>(registry, global, &wl_shm_interface, version, shm_version));
    } else if (name == zxdg_output_manager_v1_interface.name && !connection.xdg_output_manager) {
        connection.xdg_output_manager.reset(bind<zxdg_output_manager_v1>(
            registry, global, &zxdg_output_manager_v1_interface, version, xdg_output_version));
    } else if (name == zwlr_virtual_pointer_manager_v1_interface.name && !connection.virtual_pointer_manager) {
        connection.virtual_pointer_manager.reset(bind<zwlr_virtual_pointer_manager_v1>(
            registry, global, &zwlr_virtual_pointer_manager_v1_interface, version, virtual_pointer_version));
    } else if (name == zwp_virtual_keyboard_manager_v1_interface.name && !connection.virtual_keyboard_manager) {
        connection.virtual_keyboard_manager.reset(bind<zwp_virtual_keyboard_manager_v1>(
            registry, global, &zwp_virtual_keyboard_manager_v1_interface, version, virtual_keyboard_version));
    } else if (name == zwlr_screencopy_manager_v1_interface.name && !connection.screencopy_manager) {
        connection.screencopy_manager.reset(bind<zwlr_screencopy_manager_v1>(
            registry, global, &zwlr_screencopy_manager_v1_interface, version, screencopy_version));
    } else if (name == org_kde_kwin_fake_input_interface.name && !connection.fake_input) {
        connection.fake_input.reset(bind<org_kde_kwin_fake_input>(registry, global, &org_kde_kwin_fake_input_interface,
                                                                  version, fake_input_version));
    } else if (name == zwlr_data_control_manager_v1_interface.name && !connection.data_control_manager) {
        connection.data_control_manager.reset(bind<zwlr_data_control_manager_v1>(
            registry, global, &zwlr_data_control_manager_v1_interface, version, data_control_version));
    }
}

void on_global_remove(void* data, wl_registry*, uint32_t global) {
    auto& connection = *static_cast<Connection*>(data);
    auto gone = std::remove_if(connection.outputs.begin(), connection.outputs.end(),
                               [global](const std::unique_ptr<OutputGlobal>& output) { return output->global == global; });
    // The registry reports the removal of any kind of global by number alone. One that is no
    // output ends here, without touching the counters, and a bound proxy of another kind stays
    // set.
    if (gone == connection.outputs.end()) return;
    // Destroys the wl_output proxy too, so raw pointers taken from this entry end here; users find
    // out through outputs_changed or by searching the list again.
    connection.outputs.erase(gone, connection.outputs.end());
    ++connection.outputs_changed;
    ++connection.layout_changes;
}

constexpr wl_registry_listener registry_listener{on_global, on_global_remove};

bool offers(const Connection& connection, Protocol protocol) {
    switch (protocol) {
        case Protocol::seat: return connection.seat != nullptr;
        case Protocol::output: return !connection.outputs.empty();
        case Protocol::shm: return connection.shm != nullptr;
        case Protocol::xdg_output: return connection.xdg_output_manager != nullptr;
        case Protocol::virtual_pointer: return connection.virtual_pointer_manager != nullptr;
        case Protocol::virtual_keyboard: return connection.virtual_keyboard_manager != nullptr;
        case Protocol::screencopy: return connection.screencopy_manager != nullptr;
        case Protocol::fake_input: return connection.fake_input != nullptr;
        case Protocol::data_control: return connection.data_control_manager != nullptr;
    }
    return false;
}

// Joins the names as a French list: one gives "a", two give "a ni b", three give "a, b ni c". In
// the last case i = 1 is not the final index and adds a comma, while i = 2 is and adds " ni ". The
// message is singular for exactly one name.
std::string missing_message(const std::vector<Protocol>& missing) {
    std::string names;
    for (size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) names += i + 1 == missing.size() ? " ni " : ", ";
        names += interface_name(missing[i]);
    }
    return messages::format(missing.size() == 1 ? messages::wayland_protocol_missing : messages::wayland_protocols_missing,
                            names);
}

}  // namespace

// The release request, which tells the compositor that the keyboard is done with, exists only from
// version 3 of the interface. On an older one, sending it would be a protocol error, so only the
// client's side is freed.
void ProxyDeleter::operator()(wl_keyboard* proxy) const noexcept {
    if (wl_keyboard_get_version(proxy) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
        wl_keyboard_release(proxy);
    } else {
        wl_keyboard_destroy(proxy);
    }
}

const char* interface_name(Protocol protocol) {
    switch (protocol) {
        case Protocol::seat: return wl_seat_interface.name;
        case Protocol::output: return wl_output_interface.name;
        case Protocol::shm: return wl_shm_interface.name;
        case Protocol::xdg_output: return zxdg_output_manager_v1_interface.name;
        case Protocol::virtual_pointer: return zwlr_virtual_pointer_manager_v1_interface.name;
        case Protocol::virtual_keyboard: return zwp_virtual_keyboard_manager_v1_interface.name;
        case Protocol::screencopy: return zwlr_screencopy_manager_v1_interface.name;
        case Protocol::fake_input: return org_kde_kwin_fake_input_interface.name;
        case Protocol::data_control: return zwlr_data_control_manager_v1_interface.name;
    }
    return "";
}

// Keeps the order of needed, which is then the order of the names in the error message.
std::vector<Protocol> missing_protocols(const Connection& connection, std::initializer_list<Protocol> needed) {
    std::vector<Protocol> missing;
    for (Protocol protocol : needed)
        if (!offers(connection, protocol)) missing.push_back(protocol);
    return missing;
}

ConnectionRef connect_compositor(const char* name, std::initializer_list<Protocol> needed, std::string& why) {
    // On the heap from the start, because the registry and seat listeners below are given this
    // address and go on using it after the function returns.
    auto connection = std::make_unique<Connection>();
    connection->display.reset(wl_display_connect(name));
    if (!connection->display) {
        const char* shown = name != nullptr ? name : std::getenv("WAYLAND_DISPLAY");
        // libwayland falls back to the socket wayland-0 when neither a name nor the variable is
        // given, so the message names the one that was tried.
        why = messages::format(messages::wayland_unreachable, shown != nullptr ? shown : "wayland-0");
        return nullptr;
    }
    connection->registry.reset(wl_display_get_registry(connection->display.get()));
    wl_registry_add_listener(connection->registry.get(), &registry_listener, connection.get());
    // The first round trip brings the globals, the second what the bound ones
    // say at once (the seat's capabilities).
    if (!round_trip(*connection, why) || !round_trip(*connection, why)) return nullptr;
    // Checked only after the round trips, since before them no global has been announced and
    // everything would count as missing.
    std::vector<Protocol> missing = missing_protocols(*connection, needed);
    if (!missing.empty()) {
        why = missing_message(missing);
        return nullptr;
    }
    return connection;
}

bool round_trip(Connection& connection, std::string& why) {
    // The result is the number of events dispatched, so 0 is a success and only a negative value
    // means a broken connection.
    if (wl_display_roundtrip(connection.display.get()) >= 0) return true;
    why = broken_message(connection);
    return false;
}

bool round_trip(Connection& connection, std::string& why, const std::function<void()>& at_answer) {
    struct Waiting {
        const std::function<void()>& at_answer;
        bool answered = false;
    } waiting{at_answer};
    // libwayland keeps the pointer to the listener, hence static; the lambda captures nothing, so
    // that it converts to a plain function pointer, and reaches its state through data.
    static constexpr wl_callback_listener listener{[](void* data, wl_callback* callback, uint32_t) {
        auto& state = *static_cast<Waiting*>(data);
        state.answered = true;
        wl_callback_destroy(callback);
        state.at_answer();
    }};
    wl_callback* callback = wl_display_sync(connection.display.get());
    wl_callback_add_listener(callback, &listener, &waiting);
    // One dispatch may bring only events that were sent before the answer, so it repeats until the
    // callback has run. at_answer is called from inside that dispatch, between the handlers of
    // earlier and later events.
    while (!waiting.answered) {
        if (wl_display_dispatch(connection.display.get()) < 0) {
            wl_callback_destroy(callback);
            why = broken_message(connection);
            return false;
        }
    }
    return true;
}

bool dispatch_arrived(Connection& connection, std::string& why) {
    // prepare_read refuses while events are still queued, so those are dispatched until it
    // succeeds. From then on the read must be either carried out or cancelled, or other readers of
    // this display would wait for it.
    wl_display* display = connection.display.get();
    bool working = true;
    while (working && wl_display_prepare_read(display) != 0) working = wl_display_dispatch_pending(display) >= 0;
    if (working) {
        // A compositor that hung up is left to the next round trip, whose
        // request then fails with it, as it would have without this look.
        pollfd socket{wl_display_get_fd(display), POLLIN, 0};
        // A zero timeout makes this a look without waiting. The comparison is exact: data together
        // with a hang-up flag also goes to the cancel.
        if (poll(&socket, 1, 0) > 0 && socket.revents == POLLIN)
            working = wl_display_read_events(display) >= 0;
        else
            wl_display_cancel_read(display);
    }
    // Reading only queues the events; this runs their handlers. After a failure the short circuit
    // skips it.
    working = working && wl_display_dispatch_pending(display) >= 0;
    if (!working) why = broken_message(connection);
    return working;
}

// Reports only an error that libwayland has already recorded; a hang-up that no read or write has
// met yet still counts as working.
bool connection_broken(const ConnectionRef& connection) {
    return !connection || wl_display_get_error(connection->display.get()) != 0;
}

std::string broken_message(const Connection& connection) {
    int error = wl_display_get_error(connection.display.get());
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    uint32_t code = wl_display_get_protocol_error(connection.display.get(), &interface, &id);
    // The code and interface mean something only for EPROTO, and the interface can be null even
    // then, when the error concerns no object known here. Such cases get the general message.
    if (error == EPROTO && interface != nullptr)
        return messages::format(messages::wayland_protocol_error, code, interface->name);
    return messages::wayland_connection_broken.french;
}

}  // namespace wayland
