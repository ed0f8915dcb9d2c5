// Whether the focused client has handled the keys that we sent it.
//
// A toplevel window that lists _NET_WM_PING in its WM_PROTOCOLS answers a
// ping (sent to it, answered to the root window) once its client has handled
// every event queued before the ping, our key events included. That tells
// when a key's meaning has been read far better than a time does: a client
// that has fallen behind (a text entry laying out a long line again for each
// key on a busy machine) reads keys seconds late. Clients that take no pings
// (xterm) are given a fixed time instead.
//
// Pings go out and answers come in on a connection of their own, whose
// events nobody else reads; a ping leaves it only once the server has
// handled everything sent before on the desktop connection.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/x11/x11_connection.h"

namespace x11 {

using SteadyTime = std::chrono::steady_clock::time_point;

// How long to wait for an answer at a time. A browser on a busy machine
// answered within 37 ms, a text entry within 65 ms while it kept up, and
// seconds late once it had fallen behind: a client that has answered once is
// waited for again, one that never has counts as one that takes no pings
// (until the focus moves).
inline constexpr std::chrono::milliseconds ping_answer_wait{1000};

// One per desktop connection.
struct ClientPing {
    ConnectionRef connection;  // opened at the first ping
    xcb_window_t root = XCB_NONE;
    bool listening = false;  // to the root window, for answers
    xcb_atom_t protocols = XCB_NONE;
    xcb_atom_t ping = XCB_NONE;
    xcb_window_t focus = XCB_NONE;   // the focus window looked at last
    xcb_window_t target = XCB_NONE;  // its toplevel, when that takes pings
    bool answered = false;           // the target has answered a ping
    struct Sent {
        uint32_t serial;
        SteadyTime at;
    };
    std::vector<Sent> unanswered;
    uint32_t next_serial = 0;
    SteadyTime handled_until{};  // what we sent before this, the client has handled

    bool answers() const { return target != XCB_NONE; }
};

// Opens the connection that pings go out on, if it is not open; false when it
// cannot be had. The first ping does it otherwise.
bool open_ping_connection(ClientPing& client);

// Asks the focused client, if it takes pings, to answer once it has handled
// what desktop has sent so far; false when it takes none.
bool ping_focused_client(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client);

// Takes the answers that have come, without waiting.
void take_ping_answers(ClientPing& client);

// Waits until the focused client has handled what we sent before sent_before,
// pinging it unless a ping sent since is on its way. True once it has; false
// at once when it takes no pings, and after ping_answer_wait without an
// answer.
bool wait_until_handled(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client, SteadyTime sent_before);

}  // namespace x11
