/*
 * Lists the top-level windows and activates one of them, each call on a connection of its own that
 * ends with the call. ToplevelConnection gathers the windows from foreign-toplevel events, while
 * sway_views reads sway's tree over its socket and flattens it. The function listed pairs the two
 * by title and application and gives each window its id; activate_window builds that list anew to
 * find an id again. When sway gives no tree, the windows are still listed, but with ids by
 * position and without process or place.
 */
#include "platform/wayland/wayland_windows.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/backend/backend_answers.h"
#include "platform/messages.h"
#include "platform/wayland/wayland_seat_globals.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/wayland/wayland_main_output.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace wayland {

namespace {

using json = nlohmann::json;

constexpr uint32_t foreign_toplevel_version = 3;
// How long an activation may take the compositor.
constexpr std::chrono::milliseconds activation_wait{2000};
// Limits each single wait for sway's socket; the count starts anew after every piece that moves.
constexpr int ipc_patience_ms = 2000;

// The handle's events fill this in through its address. A closed window keeps its entry, because
// the handle is destroyed only with the connection; windows() leaves it out.
struct Toplevel {
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    std::string title, app_id;
    bool activated = false;
    bool closed = false;
};

// A connection with the seat and foreign-toplevel management, and every
// top-level window that the compositor told it of, in its order.
class ToplevelConnection {
public:
    ToplevelConnection() {
        SeatGlobals globals = bind_seat_and_manager(&zwlr_foreign_toplevel_manager_v1_interface, foreign_toplevel_version);
        display_ = std::move(globals.display);
        seat_ = globals.seat;
        manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(globals.manager);
        // The members then stay as they are and usable() answers false, which callers must check
        // before anything else.
        if (manager_ == nullptr) return;
        // The listener has to be in place before the first dispatch, since libwayland drops the
        // events of a proxy that has none.
        zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &manager_listener, this);
        // The windows, then each one's title, application and state.
        wl_display_roundtrip(display_.get());
        // The handles get their listeners only while the first round trip is dispatched; this
        // second one makes sure that the details sent for them have arrived.
        wl_display_roundtrip(display_.get());
    }
    // The proxies need a live connection to be destroyed. display_ is a member, so it is released
    // only after this body has run.
    ~ToplevelConnection() {
        for (const std::unique_ptr<Toplevel>& toplevel : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
        if (manager_ != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
        if (seat_ != nullptr) wl_seat_destroy(seat_);
    }
    ToplevelConnection(const ToplevelConnection&) = delete;
    ToplevelConnection& operator=(const ToplevelConnection&) = delete;

    bool connected() const { return display_ != nullptr; }
    // The seat counts too, because an activation request must name one.
    bool usable() const { return manager_ != nullptr && seat_ != nullptr; }
    // The pointers refer to objects that the connection owns, so they must not be used after it is
    // gone.
    std::vector<const Toplevel*> windows() const {
        std::vector<const Toplevel*> open;
        for (const std::unique_ptr<Toplevel>& toplevel : toplevels_)
            if (!toplevel->closed) open.push_back(toplevel.get());
        return open;
    }

    // Asks for the window to be activated; true once the compositor says it is.
    bool activate(const Toplevel& toplevel) {
        // This only queues the request; the flush in the loop sends it. The loop sees toplevel
        // change although it is const here, because dispatching runs on_state and on_closed on the
        // same object.
        zwlr_foreign_toplevel_handle_v1_activate(toplevel.handle, seat_);
        auto give_up = std::chrono::steady_clock::now() + activation_wait;
        while (!toplevel.activated && !toplevel.closed && std::chrono::steady_clock::now() < give_up) {
            // Without the flush, poll could wait for an answer to a request that still sits in the
            // client's buffer.
            wl_display_flush(display_.get());
            pollfd readable{wl_display_get_fd(display_.get()), POLLIN, 0};
            // Preparing fails while events are still queued. They are dispatched first and the
            // conditions tested again, since those events may already settle the matter.
            if (wl_display_prepare_read(display_.get()) != 0) {
                wl_display_dispatch_pending(display_.get());
                continue;
            }
            // Waits of 50 ms let the loop look at its deadline even when the compositor stays
            // silent. A prepared read must end in either a read or a cancel, or later readers
            // would block on it.
            if (poll(&readable, 1, 50) == 1)
                wl_display_read_events(display_.get());
            else
                wl_display_cancel_read(display_.get());
            // A negative result means that the connection has failed, so no confirmation can come
            // any more.
            if (wl_display_dispatch_pending(display_.get()) < 0) return false;
        }
        // After a timeout or a close this is the last state heard, so a window that never became
        // active gives false.
        return toplevel.activated;
    }

private:
    static Toplevel& of(void* data) { return *static_cast<Toplevel*>(data); }
    static void on_title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) { of(data).title = title; }
    static void on_app_id(void* data, zwlr_foreign_toplevel_handle_v1*, const char* app_id) { of(data).app_id = app_id; }
    static void on_output_enter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void on_output_leave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    // The event carries the full set of states, not a change: a window that loses activation gets
    // an array without that entry, so the result starts at false and replaces the old value. An
    // array of 8 bytes holds two states.
    static void on_state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        bool activated = false;
        auto* state = static_cast<const uint32_t*>(states->data);
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
            activated = activated || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        of(data).activated = activated;
    }
    static void on_done(void*, zwlr_foreign_toplevel_handle_v1*) {}
    static void on_closed(void* data, zwlr_foreign_toplevel_handle_v1*) { of(data).closed = true; }
    static void on_parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
    // The entries follow the order of the protocol's events. The last one, parent, exists since
    // version 3, the version asked for above.
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handle_listener{
        on_title, on_app_id, on_output_enter, on_output_leave, on_state, on_done, on_closed, on_parent};

    static void on_toplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
        auto& self = *static_cast<ToplevelConnection*>(data);
        // Each Toplevel is allocated by itself so that the address given to its listener stays
        // valid when the vector grows.
        self.toplevels_.push_back(std::make_unique<Toplevel>());
        self.toplevels_.back()->handle = handle;
        // Attached within the dispatch that announces the handle, before its title and state are
        // delivered.
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handle_listener, self.toplevels_.back().get());
    }
    static void on_finished(void*, zwlr_foreign_toplevel_manager_v1*) {}
    static constexpr zwlr_foreign_toplevel_manager_v1_listener manager_listener{on_toplevel, on_finished};

    DisplayRef display_;
    wl_seat* seat_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
};

// A window as sway's tree has it.
struct SwayView {
    int64_t id = 0;
    std::string title, app_id;
    int64_t pid = 0;
    double x = 0, y = 0, width = 0, height = 0;  // layout coordinates
    bool taken = false;  // matched with a toplevel already
};

// Moves exactly size bytes or fails, since a stream socket may pass on fewer at a time: a 14-byte
// header that comes as 6 and then 8 bytes takes two turns. A timeout, an error or a peer that
// closed gives false; a size of 0 succeeds at once. MSG_NOSIGNAL makes sending to a closed socket
// an error instead of a SIGPIPE, which by default ends the process.
bool exchange_all(int fd, char* data, size_t size, bool sending) {
    for (size_t done = 0; done < size;) {
        pollfd ready{fd, static_cast<short>(sending ? POLLOUT : POLLIN), 0};
        if (poll(&ready, 1, ipc_patience_ms) != 1) return false;
        ssize_t moved = sending ? send(fd, data + done, size - done, MSG_NOSIGNAL) : recv(fd, data + done, size - done, 0);
        if (moved <= 0) return false;
        done += static_cast<size_t>(moved);
    }
    return true;
}

// sway's tree (its IPC message GET_TREE), where SWAYSOCK names its socket.
std::optional<json> sway_tree() {
    const char* path = std::getenv("SWAYSOCK");
    // The length must stay below the size of sun_path, not equal it, to leave room for the NUL
    // that strcpy writes.
    if (path == nullptr || path[0] == '\0' || std::strlen(path) >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    std::optional<json> tree;
    // "i3-ipc", the payload's length, the message type (4: GET_TREE), no payload.
    char request[14] = {'i', '3', '-', 'i', 'p', 'c'};
    uint32_t type = 4;
    // The type goes to offset 10, after 6 bytes of magic and 4 of length; the length stays 0 from
    // the array's initialisation. Both numbers travel in the machine's own byte order, so copying
    // their bytes is enough.
    std::memcpy(request + 10, &type, 4);
    char header[14];
    // Each step runs only if the one before succeeded. After a failure tree stays empty, and the
    // socket is closed either way.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && exchange_all(fd, request, 14, true) &&
        exchange_all(fd, header, 14, false)) {
        uint32_t length = 0;
        // The reply's header is laid out like the request's, so its payload length is at offset 6.
        std::memcpy(&length, header + 6, 4);
        std::string payload(length, '\0');
        // The false turns exceptions off: malformed text gives a discarded value, which the next
        // line turns into none.
        if (exchange_all(fd, payload.data(), length, false)) tree = json::parse(payload, nullptr, false);
        if (tree && tree->is_discarded()) tree.reset();
    }
    close(fd);
    return tree;
}

void collect_views(const json& node, std::vector<SwayView>& views) {
    // Nodes without a process, such as outputs and split containers, add no view, but the walk
    // still goes through their children.
    if (node.contains("pid") && node["pid"].is_number_integer() && node.value("type", "") != "workspace") {
        SwayView view;
        view.id = node.value("id", int64_t{0});
        // The name can be null in the tree, and get would throw on that, so its type is tested
        // first. A missing or null name gives an empty title.
        view.title = node.value("name", json()).is_string() ? node["name"].get<std::string>() : "";
        if (node.contains("app_id") && node["app_id"].is_string()) view.app_id = node["app_id"].get<std::string>();
        view.pid = node["pid"].get<int64_t>();
        // The window's own content: its place in the layout plus the view's place in it.
        const json& rect = node.value("rect", json::object());
        const json& inner = node.value("window_rect", json::object());
        // With rect at x 100 and window_rect at x 2, the content starts at 102; a missing
        // coordinate counts as 0.
        view.x = rect.value("x", 0.0) + inner.value("x", 0.0);
        view.y = rect.value("y", 0.0) + inner.value("y", 0.0);
        // Without a window_rect size, the size of the whole container stands in for it.
        view.width = inner.value("width", rect.value("width", 0.0));
        view.height = inner.value("height", rect.value("height", 0.0));
        views.push_back(view);
    }
    // A node is added before its children, and tiled children come before floating ones. This
    // order decides which of several equal windows view_of finds first.
    for (const char* children : {"nodes", "floating_nodes"})
        if (node.contains(children) && node[children].is_array())
            for (const json& child : node[children]) collect_views(child, views);
}

// The sway view of a toplevel: the first one not taken with its title and application.
SwayView* view_of(const Toplevel& toplevel, std::vector<SwayView>& views) {
    for (SwayView& view : views)
        if (!view.taken && view.title == toplevel.title && view.app_id == toplevel.app_id) {
            // Two windows with the same title and application thus get different views, the first
            // match going to the first toplevel. The marks remain, so one set of views serves one
            // listing.
            view.taken = true;
            return &view;
        }
    return nullptr;
}

// The main output's place in the layout, which global coordinates start from.
std::pair<double, double> main_origin() {
    // Stays 0, 0 when there is no main output to be had; coordinates then remain those of the
    // layout.
    std::pair<double, double> origin{0, 0};
    with_desktop([&](Desktop& desktop) {
        std::string why;
        if (std::optional<MainOutput> main = main_output(*desktop.connection, desktop.places, why))
            origin = {main->area.x, main->area.y};
    });
    return origin;
}

// Borrows both pointers: toplevel belongs to the connection and view points into the vector given
// to listed, so both must outlive this and the vector must not grow. A null view means that sway's
// tree had no match.
struct ListedWindow {
    std::string id;
    const Toplevel* toplevel;
    const SwayView* view;
};

// Each toplevel with its id: sway's for a window that its tree has, else its
// place in the list ("toplevel-N"), valid while the windows stay as they are.
std::vector<ListedWindow> listed(const ToplevelConnection& connection, std::vector<SwayView>& views) {
    std::vector<ListedWindow> windows;
    size_t place = 0;
    for (const Toplevel* toplevel : connection.windows()) {
        // Counts matched windows as well, so the third window is "toplevel-3" even if the first
        // two carry sway's ids.
        ++place;
        const SwayView* view = view_of(*toplevel, views);
        windows.push_back({view ? std::to_string(view->id) : "toplevel-" + std::to_string(place), toplevel, view});
    }
    return windows;
}

std::vector<SwayView> sway_views() {
    std::vector<SwayView> views;
    if (std::optional<json> tree = sway_tree()) collect_views(*tree, views);
    return views;
}

// Meant for a connection that is not usable: it tells a desktop that could not be reached from a
// compositor that lacks what is needed.
int refusal(const ToplevelConnection& connection, morvik_message failure) {
    if (!connection.connected())
        return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, messages::wayland_connection_closed.french, failure);
    return platform::refusal_answer(
        MORVIK_REFUSED_UNSUPPORTED,
        messages::format(messages::wayland_protocol_missing, zwlr_foreign_toplevel_manager_v1_interface.name), failure);
}

}  // namespace

int list_windows(morvik_window_answer answer, void* context, morvik_message failure) {
    ToplevelConnection connection;
    if (!connection.usable()) return refusal(connection, failure);
    std::vector<SwayView> views = sway_views();
    // The origin matters only for windows with a view, so without views the main output is not
    // looked up.
    auto [origin_x, origin_y] = views.empty() ? std::pair<double, double>{0, 0} : main_origin();
    for (const ListedWindow& window : listed(connection, views)) {
        const SwayView* view = window.view;
        // The strings are borrowed from window and the connection, which end with this call, so an
        // answer that wants to keep them must copy them. For a main output at x 1920, a view at
        // 2020 is reported at 100. The flag set from view tells a window of unknown place from one
        // that really is at 0, 0.
        morvik_window plain{window.id.c_str(), window.toplevel->title.c_str(), window.toplevel->app_id.c_str(),
                            view ? view->pid : 0, window.toplevel->activated ? 1 : 0, view ? 1 : 0,
                            view ? view->x - origin_x : 0, view ? view->y - origin_y : 0, view ? view->width : 0,
                            view ? view->height : 0};
        answer(context, &plain);
    }
    return MORVIK_DONE;
}

int activate_window(const char* id, morvik_message failure) {
    ToplevelConnection connection;
    if (!connection.usable()) return refusal(connection, failure);
    // The ids are worked out afresh: "toplevel-2" means the window that is second now, which may
    // differ from the listing the caller saw, while sway's id stays with its window.
    std::vector<SwayView> views = sway_views();
    for (const ListedWindow& window : listed(connection, views)) {
        if (window.id != id) continue;
        // The first window with the id decides; a failed activation is reported and no other
        // window is tried.
        if (connection.activate(*window.toplevel)) return MORVIK_DONE;
        return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, messages::format(messages::window_not_activated, id),
                                        failure);
    }
    return platform::refusal_answer(MORVIK_REFUSED_UNKNOWN_WINDOW, messages::format(messages::window_unknown, id),
                                    failure);
}

}  // namespace wayland
