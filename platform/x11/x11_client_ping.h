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
// A ping goes out on the desktop connection right behind the keys, which the
// server delivers while it handles their requests, so it reaches the client
// after them; nothing waits for the server meanwhile. With it goes a look at
// the focus, whose answer (read when the ping's is) tells whether the ping
// went to the window that has the focus after the keys: a ping that went
// elsewhere counts for nothing. Answers come in on a connection of their own,
// whose events nobody else reads, listening to the root window from before
// the first ping until the typing's keys are put back.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <optional>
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
        // The focus as the server had it just before the ping; none when
        // it was read before the ping went out.
        std::optional<xcb_get_input_focus_cookie_t> focus;
    };
    std::vector<Sent> unanswered;
    uint32_t next_serial = 0;
    SteadyTime handled_until{};  // what we sent before this, the client has handled

    bool answers() const { return target != XCB_NONE; }
};

// Opens the connection that answers come in on and listens on root with it,
// if it does not yet; false when it cannot be had. The first ping does it
// otherwise.
bool open_ping_connection(ClientPing& client, xcb_window_t root);

// Asks the focused client, if it takes pings, to answer once it has handled
// what desktop has sent so far; false when it takes none.
bool ping_focused_client(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client);

// Takes the answers that have come, without waiting.
void take_ping_answers(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client);

// Stops listening for answers (and forgets the pings still out): nothing is
// to be heard until the next ping, and nothing piles up meanwhile.
void stop_ping_answers(xcb_connection_t* desktop, ClientPing& client);

// Whether key events sent now reach a client: not when no window has the
// focus, nor when the focus follows the pointer and the pointer is over the
// bare root window, whose key events no client selects. A key that reaches
// no client is read by none with a keymap that changed meanwhile, so nothing
// waits for one. One round trip.
bool keys_reach_a_client(xcb_connection_t* desktop, xcb_window_t root);

// Waits until the focused client has handled what we sent before sent_before,
// pinging it unless a ping sent since is on its way. True once it has; false
// at once when it takes no pings, and after ping_answer_wait without an
// answer.
bool wait_until_handled(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client, SteadyTime sent_before);

// The same, waiting no later than until (a client that has not answered by
// then may still answer later); false at once when the focused window takes
// no pings.
bool handled_by(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client, SteadyTime sent_before,
                SteadyTime until);

}  // namespace x11
