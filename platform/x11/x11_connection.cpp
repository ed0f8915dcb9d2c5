#include "platform/x11/x11_connection.h"

#include <iterator>

#include "platform/messages.h"

namespace x11 {

namespace {

struct ErrorRow {
    X11Error error;
    const char* text;
};

constexpr ErrorRow error_rows[] = {
    {X11Error::display_unreachable, messages::x11_display_unreachable.french},
    {X11Error::connection_lost, messages::x11_connection_lost.french},
    {X11Error::pixel_format_unsupported, messages::x11_pixel_format_unsupported.french},
    {X11Error::screen_not_found, messages::x11_screen_not_found.french},
    {X11Error::damage_missing, messages::x11_damage_missing.french},
    {X11Error::stream_wake_failed, messages::x11_stream_wake_failed.french},
    {X11Error::screen_unreadable, messages::x11_screen_unreadable.french},
    {X11Error::xtest_missing, messages::x11_xtest_missing.french},
    {X11Error::xkb_missing, messages::x11_xkb_missing.french},
    {X11Error::no_spare_key, messages::x11_no_spare_key.french},
    {X11Error::pointer_on_another_screen, messages::pointer_on_other_screen.french},
};

// Row i holds code i + 1, so a code finds its row at once.
constexpr bool rows_in_code_order() {
    for (size_t i = 0; i < std::size(error_rows); ++i) {
        if (static_cast<int64_t>(error_rows[i].error) != static_cast<int64_t>(i + 1)) return false;
    }
    return true;
}
static_assert(rows_in_code_order(), "one row per code, in code order");

}  // namespace

xcb_atom_t intern_atom(xcb_connection_t* connection, const char* name, bool only_if_exists) {
    return intern_atoms(connection, {name}, only_if_exists).front();
}

std::vector<xcb_atom_t> intern_atoms(xcb_connection_t* connection, const std::vector<std::string>& names,
                                     bool only_if_exists) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const std::string& name : names)
        cookies.push_back(
            xcb_intern_atom(connection, only_if_exists ? 1 : 0, static_cast<uint16_t>(name.size()), name.c_str()));
    std::vector<xcb_atom_t> atoms;
    atoms.reserve(names.size());
    for (xcb_intern_atom_cookie_t cookie : cookies) {
        Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, cookie, nullptr));
        atoms.push_back(atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE});
    }
    return atoms;
}

std::string latin1_to_utf8(const std::string& text) {
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

Display connect_display() {
    int screen_number = 0;
    xcb_connection_t* raw = xcb_connect(nullptr, &screen_number);
    ConnectionRef connection(raw);
    if (xcb_connection_has_error(raw)) return {};
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(raw));
    for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return {};
    return {std::move(connection), screens.data};
}

void round_trip(xcb_connection_t* connection) {
    Reply<xcb_get_input_focus_reply_t> answer(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

bool has_several_screens(xcb_connection_t* connection) {
    return xcb_setup_roots_length(xcb_get_setup(connection)) > 1;
}

void grab_server(xcb_connection_t* connection) {
    xcb_flush(connection);
    xcb_grab_server(connection);
}

void ungrab_server(xcb_connection_t* connection) {
    xcb_ungrab_server(connection);
    xcb_flush(connection);
}

const char* error_text(X11Error error) { return error_rows[static_cast<size_t>(error) - 1].text; }

platform::CaptureError x11_error(X11Error error) {
    return {.message = error_text(error)};
}

}  // namespace x11
