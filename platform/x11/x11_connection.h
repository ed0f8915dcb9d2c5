// Opening X connections and owning what XCB hands back.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace x11 {

struct ConnectionDeleter {
    void operator()(xcb_connection_t* connection) const noexcept { xcb_disconnect(connection); }
};
using ConnectionRef = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

// XCB replies and other malloc'ed results are released with free.
struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

struct Display {
    ConnectionRef connection;
    xcb_screen_t* screen = nullptr;  // owned by the connection's setup data
};

// The atom of name, one round trip. With only_if_exists, XCB_ATOM_NONE where
// the server has no such atom yet (nobody uses the name); XCB_ATOM_NONE also
// when the server does not answer.
xcb_atom_t intern_atom(xcb_connection_t* connection, const char* name, bool only_if_exists);

// Connects to $DISPLAY. An empty Display (no connection) when there is no
// display or the connection failed at once.
Display connect_display();

}  // namespace x11
