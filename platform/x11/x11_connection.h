// Talking to the X server: opening connections, owning what XCB hands back,
// atoms, round trips, server grabs, keeping a lost server from ending the
// process, and the errors that the backend reports.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture.h"
#include "platform/linux/shared/sigpipe_blocked.h"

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

// The atoms of names, made where the server has none yet, in one round trip:
// every request goes out before the first answer is read. XCB_ATOM_NONE for
// each that the server does not answer.
std::vector<xcb_atom_t> intern_atoms(xcb_connection_t* connection, const std::vector<std::string>& names,
                                     bool only_if_exists = false);

// Text of type STRING (Latin-1, as ICCCM has it) as UTF-8.
std::string latin1_to_utf8(const std::string& text);

// Connects to $DISPLAY. An empty Display (no connection) when there is no
// display or the connection failed at once.
Display connect_display();

// Flushes and waits for the server to have handled everything sent so far.
void round_trip(xcb_connection_t* connection);

// Whether the display has more than one screen (DISPLAY=:N.1 names the
// second): the pointer may then be on another screen than the connection's.
bool has_several_screens(xcb_connection_t* connection);

// XCB writes to its socket with plain writev, so a server that dies between two
// of our writes raises SIGPIPE: it is held off around every use of a connection.
using platform::SigpipeBlocked;

// Server grabs: while one lasts, the server runs no other client's requests,
// and so no other client's input either. The requests made under a grab go
// out together with the grab and the ungrab, flushed at both ends, so that the
// server never waits on a half-sent run of them.
void grab_server(xcb_connection_t* connection);
void ungrab_server(xcb_connection_t* connection);

class ServerGrab {
public:
    explicit ServerGrab(xcb_connection_t* connection) : connection_(connection) { grab_server(connection); }
    ~ServerGrab() { ungrab_server(connection_); }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    xcb_connection_t* connection_;
};

// Everything that the backend reports as gone wrong, each with its text.
enum class X11Error : int64_t {
    display_unreachable = 1,
    connection_lost = 2,
    pixel_format_unsupported = 3,
    screen_not_found = 4,
    damage_missing = 5,
    stream_wake_failed = 6,
    screen_unreadable = 7,
    xtest_missing = 8,
    xkb_missing = 9,
    no_spare_key = 10,
    pointer_on_another_screen = 11,
};

// The message for people that tells of error.
const char* error_text(X11Error error);

// The error as the capture facility reports it: its text.
platform::CaptureError x11_error(X11Error error);

}  // namespace x11
