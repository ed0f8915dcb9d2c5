#include "platform/x11/x11_accessibility.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

#include "platform/x11/x11_connection.h"

namespace x11 {

namespace {

// A property's value as bytes; empty when the window has none.
std::string property_text(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

std::optional<uint32_t> property_cardinal(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// The window manager's clients; without one, the root's children.
std::vector<xcb_window_t> top_level_windows(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t client_list) {
    Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, client_list, XCB_ATOM_WINDOW, 0, 4096), nullptr));
    if (list && list->format == 32 && xcb_get_property_value_length(list.get()) > 0) {
        auto* first = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
        return {first, first + xcb_get_property_value_length(list.get()) / 4};
    }
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) return {};
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

}  // namespace

std::optional<MonitorArea> window_origin(Desktop& desktop, int32_t pid, const std::string& title) {
    xcb_connection_t* connection = desktop.connection();
    xcb_window_t root = desktop.display.screen->root;
    std::vector<xcb_atom_t> atoms = intern_atoms(connection, {"_NET_CLIENT_LIST", "_NET_WM_PID", "_NET_WM_NAME",
                                                              "UTF8_STRING"});
    std::vector<xcb_window_t> windows = top_level_windows(connection, root, atoms[0]);
    // Every window's pid and titles asked for at once, then read.
    struct Asked {
        xcb_get_property_cookie_t pid, name, legacy_name;
    };
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    for (xcb_window_t window : windows)
        asked.push_back({xcb_get_property(connection, 0, window, atoms[1], XCB_ATOM_CARDINAL, 0, 1),
                         xcb_get_property(connection, 0, window, atoms[2], atoms[3], 0, 1024),
                         xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024)});
    std::optional<xcb_window_t> found;
    std::optional<xcb_window_t> of_the_process;
    for (size_t i = 0; i < windows.size(); ++i) {
        std::optional<uint32_t> owner = property_cardinal(connection, asked[i].pid);
        std::string name = property_text(connection, asked[i].name);
        std::string legacy = property_text(connection, asked[i].legacy_name);
        if (found || !owner || *owner != static_cast<uint32_t>(pid)) continue;
        if (!of_the_process) of_the_process = windows[i];
        if (name == title || legacy == title) found = windows[i];
    }
    if (!found) found = of_the_process;
    if (!found) return std::nullopt;
    xcb_translate_coordinates_cookie_t place = xcb_translate_coordinates(connection, *found, root, 0, 0);
    xcb_get_geometry_cookie_t size = xcb_get_geometry(connection, *found);
    Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(connection, place, nullptr));
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, size, nullptr));
    if (!at || !geometry) return std::nullopt;
    return MonitorArea{at->dst_x, at->dst_y, geometry->width, geometry->height};
}

std::optional<std::string> accessibility_bus_hint(Desktop& desktop) {
    xcb_connection_t* connection = desktop.connection();
    xcb_atom_t name = intern_atom(connection, "AT_SPI_BUS", true);
    if (name == XCB_ATOM_NONE) return std::nullopt;
    std::string address = property_text(
        connection, xcb_get_property(connection, 0, desktop.display.screen->root, name, XCB_ATOM_STRING, 0, 4096));
    if (address.empty()) return std::nullopt;
    return address;
}

bool set_accessibility_bus_hint(Desktop& desktop, const std::string& address) {
    xcb_connection_t* connection = desktop.connection();
    xcb_atom_t name = intern_atom(connection, "AT_SPI_BUS", false);
    if (name == XCB_ATOM_NONE) return false;
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, desktop.display.screen->root, name,
                                                XCB_ATOM_STRING, 8, static_cast<uint32_t>(address.size()),
                                                address.data()));
    std::free(error);
    return error == nullptr;
}

}  // namespace x11
