#include "platform/x11/x11_client_ping.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/x11/x11_connection.h"

namespace x11 {

namespace {

// Toplevels sit this deep below the root at most, window manager frames included.
constexpr int toplevel_depth = 8;

// Answers go to the root window, for whoever hears its children's changes:
// heard while pings are out only, so that nothing piles up meanwhile.
void listen_on_root(ClientPing& client, bool listen) {
    if (client.listening == listen) return;
    uint32_t events = listen ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : 0;
    xcb_change_window_attributes(client.connection.get(), client.root, XCB_CW_EVENT_MASK, &events);
    xcb_flush(client.connection.get());
    client.listening = listen;
}

bool takes_pings(xcb_connection_t* connection, const ClientPing& client, xcb_window_t window) {
    Reply<xcb_get_property_reply_t> protocols(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, client.protocols, XCB_ATOM_ATOM, 0, 32), nullptr));
    if (!protocols || protocols->format != 32) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(protocols.get()));
    int count = xcb_get_property_value_length(protocols.get()) / 4;
    return std::find(atoms, atoms + count, client.ping) != atoms + count;
}

// The window that has the focus or the nearest of its ancestors that takes pings.
xcb_window_t ping_target(xcb_connection_t* connection, xcb_window_t root, const ClientPing& client,
                         xcb_window_t focus) {
    xcb_window_t window = focus;
    for (int depth = 0; depth < toplevel_depth && window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT &&
                        window != root;
         ++depth) {
        if (takes_pings(connection, client, window)) return window;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree) break;
        window = tree->parent;
    }
    return XCB_NONE;
}

// An answer to one of our pings: the client has handled everything we sent
// before that one. Anything else is of no interest.
void take_answer(ClientPing& client, const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE) return;
    const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
    if (message.type != client.protocols || message.format != 32 || message.data.data32[0] != client.ping) return;
    auto sent = std::find_if(client.unanswered.begin(), client.unanswered.end(), [&](const ClientPing::Sent& s) {
        return s.serial == message.data.data32[1];
    });
    if (sent == client.unanswered.end()) return;
    client.handled_until = std::max(client.handled_until, sent->at);
    client.answered = true;
    client.unanswered.erase(client.unanswered.begin(), sent + 1);
}

}  // namespace

bool open_ping_connection(ClientPing& client) {
    if (client.connection) return true;
    Display display = connect_display();
    if (!display.connection) return false;
    xcb_connection_t* connection = display.connection.get();
    std::vector<xcb_atom_t> atoms = intern_atoms(connection, {"WM_PROTOCOLS", "_NET_WM_PING"});
    client.protocols = atoms[0];
    client.ping = atoms[1];
    if (client.protocols == XCB_NONE || client.ping == XCB_NONE) return false;
    // Distinct from the serials of other processes, whose answers we hear too.
    client.next_serial = static_cast<uint32_t>(getpid()) << 12;
    client.connection = std::move(display.connection);
    return true;
}

bool ping_focused_client(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client) {
    if (!open_ping_connection(client)) return false;
    // Its answer comes after the server has handled all that desktop sent.
    Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(desktop, xcb_get_input_focus(desktop), nullptr));
    if (!focus) return false;
    if (focus->focus != client.focus) {
        client.focus = focus->focus;
        client.target = ping_target(desktop, root, client, focus->focus);
        client.answered = false;
        client.unanswered.clear();
    }
    if (!client.answers()) return false;
    xcb_connection_t* connection = client.connection.get();
    client.root = root;
    listen_on_root(client, true);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = client.target;
    message.type = client.protocols;
    message.data.data32[0] = client.ping;
    message.data.data32[1] = client.next_serial;
    message.data.data32[2] = client.target;
    xcb_send_event(connection, 0, client.target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    client.unanswered.push_back({client.next_serial++, std::chrono::steady_clock::now()});
    return true;
}

void take_ping_answers(ClientPing& client) {
    if (!client.connection) return;
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(client.connection.get())}) take_answer(client, *event);
    if (client.unanswered.empty()) listen_on_root(client, false);
}

bool wait_until_handled(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client, SteadyTime sent_before) {
    take_ping_answers(client);
    if (client.handled_until >= sent_before) return true;
    bool on_its_way = std::any_of(client.unanswered.begin(), client.unanswered.end(),
                                  [&](const ClientPing::Sent& sent) { return sent.at >= sent_before; });
    if (!on_its_way && !ping_focused_client(desktop, root, client)) return false;
    xcb_connection_t* connection = client.connection.get();
    SteadyTime give_up = std::chrono::steady_clock::now() + ping_answer_wait;
    pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        take_ping_answers(client);
        if (client.handled_until >= sent_before) return true;
        if (xcb_connection_has_error(connection) != 0) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        poll(&socket, 1, static_cast<int>(left.count()) + 1);
    }
    // Never an answer: a client that takes no pings after all.
    if (!client.answered) {
        client.target = XCB_NONE;
        client.unanswered.clear();
    }
    return false;
}

}  // namespace x11
