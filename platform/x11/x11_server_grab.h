// Server grabs: while one lasts, the server runs no other client's requests,
// and so no other client's input either.
#pragma once

#include <xcb/xcb.h>

namespace x11 {

// The requests made under a grab go out together with the grab and the
// ungrab, flushed at both ends, so that the server never waits on a half-sent
// run of them.
inline void grab_server(xcb_connection_t* connection) {
    xcb_flush(connection);
    xcb_grab_server(connection);
}

inline void ungrab_server(xcb_connection_t* connection) {
    xcb_ungrab_server(connection);
    xcb_flush(connection);
}

class ServerGrab {
public:
    explicit ServerGrab(xcb_connection_t* connection) : connection_(connection) { grab_server(connection); }
    ~ServerGrab() { ungrab_server(connection_); }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    xcb_connection_t* connection_;
};

}  // namespace x11
