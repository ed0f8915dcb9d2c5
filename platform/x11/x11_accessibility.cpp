/*
 * Reads and writes the root window's AT_SPI_BUS property, where X11 desktops publish the address
 * of the accessibility bus. Reading gives none for a property that is absent, empty or not made of
 * bytes; writing waits for the server's verdict.
 */
#include "platform/x11/x11_accessibility.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/x11/x11_connection.h"

namespace x11 {

namespace {

// A property's value as bytes; empty when the window has none.
std::string property_text(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    // The server answers with format 0 for a property that does not exist, so this test covers
    // absence as well as values of 16 or 32 bits.
    if (!reply || reply->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

}  // namespace

std::optional<std::string> accessibility_bus_hint(Desktop& desktop) {
    xcb_connection_t* connection = desktop.connection();
    xcb_atom_t name = intern_atom(connection, "AT_SPI_BUS", true);
    if (name == XCB_ATOM_NONE) return std::nullopt;
    // The 4096 counts units of 4 bytes, so at most 16 KiB are read.
    std::string address = property_text(
        connection, xcb_get_property(connection, 0, desktop.display.screen->root, name, XCB_ATOM_STRING, 0, 4096));
    if (address.empty()) return std::nullopt;
    return address;
}

bool set_accessibility_bus_hint(Desktop& desktop, const std::string& address) {
    xcb_connection_t* connection = desktop.connection();
    xcb_atom_t name = intern_atom(connection, "AT_SPI_BUS", false);
    if (name == XCB_ATOM_NONE) return false;
    // Waits until the server has handled the request; null means that it raised no error.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, desktop.display.screen->root, name,
                                                XCB_ATOM_STRING, 8, static_cast<uint32_t>(address.size()),
                                                address.data()));
    std::free(error);
    return error == nullptr;
}

}  // namespace x11
