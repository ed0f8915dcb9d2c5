#include "platform/x11/x11_windows.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/backend_answers.h"
#include "platform/messages.h"
#include "platform/x11/x11_desktop.h"

namespace x11 {

namespace {

// How long an activation may take the window manager, and how often it is looked at meanwhile.
constexpr std::chrono::milliseconds activation_wait{2000};
constexpr std::chrono::milliseconds activation_look{10};

struct EwmhAtoms {
    xcb_atom_t client_list, active_window, wm_name, utf8_string, wm_pid;
};

EwmhAtoms ewmh_atoms(xcb_connection_t* connection) {
    std::vector<xcb_atom_t> atoms =
        intern_atoms(connection, {"_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_PID"});
    return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4]};
}

xcb_get_property_cookie_t ask_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                       xcb_atom_t type, uint32_t longs = 16384) {
    return xcb_get_property(connection, 0, window, property, type, 0, longs);
}

// A property's value; none when the window has no such property (of that type).
std::optional<std::string> property_bytes(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(data, static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

std::vector<uint32_t> property_cardinals(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32) return {};
    auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// The window manager's client list; none when no window manager keeps one.
std::optional<std::vector<uint32_t>> client_list(xcb_connection_t* connection, xcb_window_t root,
                                                 const EwmhAtoms& atoms) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, ask_property(connection, root, atoms.client_list, XCB_ATOM_WINDOW, 65536), nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32) return std::nullopt;
    auto* windows = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(windows, windows + xcb_get_property_value_length(reply.get()) / 4);
}

xcb_window_t active_window(xcb_connection_t* connection, xcb_window_t root, const EwmhAtoms& atoms) {
    std::vector<uint32_t> active =
        property_cardinals(connection, ask_property(connection, root, atoms.active_window, XCB_ATOM_WINDOW, 1));
    return active.empty() ? xcb_window_t{XCB_WINDOW_NONE} : active[0];
}

struct WindowCookies {
    xcb_get_property_cookie_t net_name, name, wm_class, pid;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
};

std::string window_id(xcb_window_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

// Every question about every window goes out before the first answer is read.
void answer_windows(Desktop& desktop, const std::vector<uint32_t>& windows, const EwmhAtoms& atoms,
                    morvik_window_answer answer, void* context) {
    xcb_connection_t* connection = desktop.connection();
    xcb_window_t root = desktop.display.screen->root;
    xcb_window_t active = active_window(connection, root, atoms);
    std::vector<WindowCookies> cookies;
    for (xcb_window_t window : windows)
        cookies.push_back({ask_property(connection, window, atoms.wm_name, atoms.utf8_string),
                           ask_property(connection, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY),
                           ask_property(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                           ask_property(connection, window, atoms.wm_pid, XCB_ATOM_CARDINAL, 1),
                           xcb_get_geometry(connection, window), xcb_translate_coordinates(connection, window, root, 0, 0)});
    MonitorArea main = desktop.main_monitor();
    for (size_t i = 0; i < windows.size(); ++i) {
        const WindowCookies& asked = cookies[i];
        std::optional<std::string> title = property_bytes(connection, asked.net_name);
        std::optional<std::string> old_title = property_bytes(connection, asked.name);
        if (!title) title = latin1_to_utf8(old_title.value_or(""));
        // WM_CLASS: the instance, then the class, each NUL-terminated.
        std::string classes = property_bytes(connection, asked.wm_class).value_or("");
        size_t instance_end = classes.find('\0');
        std::string app = instance_end == std::string::npos ? classes : classes.substr(instance_end + 1);
        app = app.substr(0, app.find('\0'));
        std::vector<uint32_t> pid = property_cardinals(connection, asked.pid);
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, asked.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(connection, asked.origin, nullptr));
        // A window gone meanwhile is no longer listed.
        if (!geometry) continue;
        std::string id = window_id(windows[i]);
        morvik_window plain{id.c_str(), title->c_str(), app.c_str(), pid.empty() ? 0 : int64_t{pid[0]},
                            windows[i] == active ? 1 : 0, origin ? 1 : 0, 0, 0, 0, 0};
        if (origin) {
            plain.x = origin->dst_x - main.x;
            plain.y = origin->dst_y - main.y;
            plain.width = geometry->width;
            plain.height = geometry->height;
        }
        answer(context, &plain);
    }
}

// The window an id names: "0x" and hexadecimal digits, as the list gives them.
std::optional<xcb_window_t> parse_window_id(const char* id) {
    if (std::strncmp(id, "0x", 2) != 0 || id[2] == '\0') return std::nullopt;
    char* end = nullptr;
    unsigned long value = std::strtoul(id + 2, &end, 16);
    if (*end != '\0' || value == 0 || value > 0xFFFFFFFFul) return std::nullopt;
    return static_cast<xcb_window_t>(value);
}

int unreachable(morvik_message failure) {
    return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, error_text(X11Error::display_unreachable), failure);
}

}  // namespace

int list_windows(morvik_window_answer answer, void* context, morvik_message failure) {
    bool listed = false;
    bool reached = with_desktop([&](Desktop& desktop) {
        xcb_connection_t* connection = desktop.connection();
        EwmhAtoms atoms = ewmh_atoms(connection);
        std::optional<std::vector<uint32_t>> windows = client_list(connection, desktop.display.screen->root, atoms);
        if (!windows) return;
        answer_windows(desktop, *windows, atoms, answer, context);
        listed = true;
    });
    if (!reached) return unreachable(failure);
    if (!listed) return platform::refusal_answer(MORVIK_REFUSED_UNSUPPORTED, messages::x11_no_window_list.french, failure);
    return MORVIK_DONE;
}

int activate_window(const char* id, morvik_message failure) {
    std::optional<xcb_window_t> window = parse_window_id(id);
    enum class Asked { unreached, no_list, unknown, sent } asked = Asked::unreached;
    EwmhAtoms atoms{};
    with_desktop([&](Desktop& desktop) {
        xcb_connection_t* connection = desktop.connection();
        xcb_window_t root = desktop.display.screen->root;
        atoms = ewmh_atoms(connection);
        std::optional<std::vector<uint32_t>> windows = client_list(connection, root, atoms);
        if (!windows) {
            asked = Asked::no_list;
            return;
        }
        asked = Asked::unknown;
        if (!window || std::find(windows->begin(), windows->end(), *window) == windows->end()) return;
        // As a pager asks (source indication 2), which the window manager
        // grants without the checks it makes on applications.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = *window;
        message.type = atoms.active_window;
        message.data.data32[0] = 2;
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = active_window(connection, root, atoms);
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
        asked = Asked::sent;
    });
    if (asked == Asked::unreached) return unreachable(failure);
    if (asked == Asked::no_list)
        return platform::refusal_answer(MORVIK_REFUSED_UNSUPPORTED, messages::x11_no_window_list.french, failure);
    if (asked == Asked::unknown)
        return platform::refusal_answer(MORVIK_REFUSED_UNKNOWN_WINDOW, messages::format(messages::window_unknown, id),
                                        failure);
    // Done only once the window manager says that it is the active window.
    auto give_up = std::chrono::steady_clock::now() + activation_wait;
    for (;;) {
        bool active = false;
        with_desktop([&](Desktop& desktop) {
            active = active_window(desktop.connection(), desktop.display.screen->root, atoms) == *window;
        });
        if (active) return MORVIK_DONE;
        if (std::chrono::steady_clock::now() >= give_up) break;
        std::this_thread::sleep_for(activation_look);
    }
    return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, messages::format(messages::window_not_activated, id),
                                    failure);
}

}  // namespace x11
