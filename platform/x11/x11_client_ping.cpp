#include "platform/x11/x11_client_ping.h"

#include <poll.h>
#include <xcb/xcbext.h>
#include <unistd.h>

#include <algorithm>

#include "platform/x11/x11_connection.h"

namespace x11 {

namespace {

// Toplevels sit this deep below the root at most, window manager frames included.
constexpr int toplevel_depth = 8;

// Answers go to the root window, for whoever hears its children's changes:
// heard from before the first ping, so that no answer passes unheard, until
// the pings are no longer needed, so that nothing piles up meanwhile.
void listen_on_root(ClientPing& client, bool listen) {
    if (client.listening == listen) return;
    xcb_connection_t* connection = client.connection.get();
    uint32_t events = listen ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : 0;
    xcb_change_window_attributes(connection, client.root, XCB_CW_EVENT_MASK, &events);
    // In effect before a ping leaves on the other connection.
    if (listen)
        round_trip(connection);
    else
        xcb_flush(connection);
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

// The pings still out count for nothing from now on; their looks at the focus
// are not read.
void forget_pings(xcb_connection_t* desktop, ClientPing& client) {
    for (const ClientPing::Sent& sent : client.unanswered)
        if (sent.focus) xcb_discard_reply(desktop, sent.focus->sequence);
    client.unanswered.clear();
}

// The window to ping for a focus, looked up again when the focus moved.
void follow_focus(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client, xcb_window_t focus) {
    if (focus == client.focus) return;
    client.focus = focus;
    client.target = ping_target(desktop, root, client, focus);
    client.answered = false;
    forget_pings(desktop, client);
}

// Reads the looks at the focus that went out with the pings, in order: those
// that have come, and those of the first `through` pings in any case (their
// answers have come, so their looks came before). A ping that went out while
// another window had the focus reached a client that did not get our keys:
// it and every ping after it are forgotten.
void read_focus_looks(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client, size_t through) {
    for (size_t i = 0; i < client.unanswered.size(); ++i) {
        ClientPing::Sent& sent = client.unanswered[i];
        if (!sent.focus) continue;
        void* answer = nullptr;
        if (i < through)
            answer = xcb_get_input_focus_reply(desktop, *sent.focus, nullptr);
        else if (xcb_poll_for_reply(desktop, sent.focus->sequence, &answer, nullptr) == 0)
            return;
        sent.focus.reset();
        Reply<xcb_get_input_focus_reply_t> focus(static_cast<xcb_get_input_focus_reply_t*>(answer));
        if (!focus) return forget_pings(desktop, client);
        if (focus->focus != client.focus) return follow_focus(desktop, root, client, focus->focus);
    }
}

// An answer to one of our pings: the client has handled everything we sent
// before that one. Anything else is of no interest.
void take_answer(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client, const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE) return;
    const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
    if (message.type != client.protocols || message.format != 32 || message.data.data32[0] != client.ping) return;
    auto is_it = [&](const ClientPing::Sent& s) { return s.serial == message.data.data32[1]; };
    auto sent = std::find_if(client.unanswered.begin(), client.unanswered.end(), is_it);
    if (sent == client.unanswered.end()) return;
    read_focus_looks(desktop, root, client, static_cast<size_t>(sent - client.unanswered.begin()) + 1);
    sent = std::find_if(client.unanswered.begin(), client.unanswered.end(), is_it);
    if (sent == client.unanswered.end()) return;
    client.handled_until = std::max(client.handled_until, sent->at);
    client.answered = true;
    client.unanswered.erase(client.unanswered.begin(), sent + 1);
}

}  // namespace

bool open_ping_connection(ClientPing& client, xcb_window_t root) {
    if (!client.connection) {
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
    }
    client.root = root;
    listen_on_root(client, true);
    return true;
}

bool ping_focused_client(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client) {
    if (!open_ping_connection(client, root)) return false;
    read_focus_looks(desktop, root, client, 0);
    std::optional<xcb_get_input_focus_cookie_t> look;
    if (client.answers()) {
        // The focus is looked at along with the ping and checked when the answer comes.
        look = xcb_get_input_focus(desktop);
    } else {
        // No window to ping yet: where the focus is decides, before anything goes out.
        Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(desktop, xcb_get_input_focus(desktop), nullptr));
        if (!focus) return false;
        follow_focus(desktop, root, client, focus->focus);
        if (!client.answers()) return false;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = client.target;
    message.type = client.protocols;
    message.data.data32[0] = client.ping;
    message.data.data32[1] = client.next_serial;
    message.data.data32[2] = client.target;
    xcb_send_event(desktop, 0, client.target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(desktop);
    client.unanswered.push_back({client.next_serial++, std::chrono::steady_clock::now(), look});
    return true;
}

void take_ping_answers(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client) {
    if (!client.connection) return;
    read_focus_looks(desktop, root, client, 0);
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(client.connection.get())})
        take_answer(desktop, root, client, *event);
}

void stop_ping_answers(xcb_connection_t* desktop, ClientPing& client) {
    forget_pings(desktop, client);
    if (!client.connection) return;
    listen_on_root(client, false);
    // What came before the listening ended.
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(client.connection.get())}) {
    }
}

bool keys_reach_a_client(xcb_connection_t* desktop, xcb_window_t root) {
    xcb_get_input_focus_cookie_t focus_asked = xcb_get_input_focus(desktop);
    xcb_query_pointer_cookie_t pointer_asked = xcb_query_pointer(desktop, root);
    xcb_get_window_attributes_cookie_t root_asked = xcb_get_window_attributes(desktop, root);
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(desktop, focus_asked, nullptr));
    Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(desktop, pointer_asked, nullptr));
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(desktop, root_asked, nullptr));
    // Not known: as if one did.
    if (!focus || !pointer || !attributes) return true;
    if (focus->focus == XCB_NONE) return false;
    if (focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus->focus != root) return true;
    constexpr uint32_t key_events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    return pointer->child != XCB_NONE || (attributes->all_event_masks & key_events) != 0;
}

namespace {

enum class Answer { came, none, not_yet };

// Waits for an answer that tells that the client handled what was sent before
// sent_before, until give_up: none when the focused window takes no pings or
// the connection failed.
Answer answer_by(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client, SteadyTime sent_before,
                 SteadyTime give_up) {
    take_ping_answers(desktop, root, client);
    if (client.handled_until >= sent_before) return Answer::came;
    auto on_its_way = [&] {
        return std::any_of(client.unanswered.begin(), client.unanswered.end(),
                           [&](const ClientPing::Sent& sent) { return sent.at >= sent_before; });
    };
    if (!on_its_way() && !ping_focused_client(desktop, root, client)) return Answer::none;
    xcb_connection_t* connection = client.connection.get();
    pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        take_ping_answers(desktop, root, client);
        if (client.handled_until >= sent_before) return Answer::came;
        if (xcb_connection_has_error(connection) != 0) return Answer::none;
        // The focus had moved by the time of the ping: the window that has it now is asked.
        if (!on_its_way() && !ping_focused_client(desktop, root, client)) return Answer::none;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(give_up - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Answer::not_yet;
        poll(&socket, 1, static_cast<int>((left.count() + 999) / 1000));
    }
}

}  // namespace

bool wait_until_handled(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client, SteadyTime sent_before) {
    Answer answer = answer_by(desktop, root, client, sent_before, std::chrono::steady_clock::now() + ping_answer_wait);
    if (answer == Answer::came) return true;
    // Never an answer: a client that takes no pings after all.
    if (answer == Answer::not_yet && !client.answered) {
        client.target = XCB_NONE;
        forget_pings(desktop, client);
    }
    return false;
}

bool handled_by(xcb_connection_t* desktop, xcb_window_t root, ClientPing& client, SteadyTime sent_before,
                SteadyTime until) {
    return answer_by(desktop, root, client, sent_before, until) == Answer::came;
}

}  // namespace x11
