/*
 * Owns X11 selections through a 1x1 input-only window and hands their text to programs that ask.
 * Events drive everything: serve_for drains the queue into handle, which answers requests, forgets
 * a selection that another owner took, or sends the next part of a long text. take must succeed
 * before a request for a selection gets anything but a refusal, and it fills the held_ slot that
 * answer_request reads. A text too long for one request leaves an entry in transfers_, which
 * property deletions by the requestor move forward. There is no locking, so calls have to come
 * from one thread at a time.
 */
#include "platform/x11/x11_selection_service.h"

#include <poll.h>

#include <algorithm>
#include <cstdint>

namespace x11 {

namespace {

// An answer in increments whose requestor has stopped taking parts is dropped.
constexpr std::chrono::seconds transfer_patience{10};
// Parts of at most this much, well within any server's request size.
constexpr size_t largest_part = 256 * 1024;

}  // namespace

// The position is the number used elsewhere as which: 0 for CLIPBOARD, 1 for PRIMARY. names_ and
// held_ are indexed alike, so the order must not change.
std::vector<xcb_atom_t> selection_names(xcb_connection_t* connection) {
    return {intern_atom(connection, "CLIPBOARD", false), XCB_ATOM_PRIMARY};
}

// Without a connection it returns early, leaving window_ at XCB_WINDOW_NONE, which is what
// usable() tests.
SelectionService::SelectionService(Display display) : display_(std::move(display)) {
    xcb_connection_t* c = connection();
    if (c == nullptr) return;
    names_ = selection_names(c);
    // The assignments below pick atoms by position, so a name added in the middle shifts all that
    // follow it.
    std::vector<xcb_atom_t> atoms =
        intern_atoms(c, {"TARGETS", "TIMESTAMP", "UTF8_STRING", "TEXT", "text/plain;charset=utf-8", "INCR"});
    targets_ = atoms[0];
    timestamp_ = atoms[1];
    utf8_string_ = atoms[2];
    text_ = atoms[3];
    text_plain_ = atoms[4];
    incr_ = atoms[5];
    // The request's own 24 bytes stay off the largest request.
    size_t largest_request = size_t{xcb_get_maximum_request_length(c)} * 4;
    // xcb counts the maximum in units of 4 bytes: 65535 units are 262140 bytes, less 64 gives
    // 262076, just under the 262144 cap. With larger requests the cap decides.
    part_size_ = std::min(largest_part, largest_request - 64);
    window_ = xcb_generate_id(c);
    uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, display_.screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_flush(c);
}

// A held empty string still counts, since only a null pointer means that nothing is held.
bool SelectionService::holds_any() const {
    return std::any_of(std::begin(held_), std::end(held_), [](const HeldText& held) { return held.text != nullptr; });
}

int SelectionService::which_of(xcb_atom_t selection) const {
    for (int which = 0; which < selection_count; ++which)
        if (names_[which] == selection) return which;
    return -1;
}

// A change of nothing on our own window: its notice carries the server's time.
xcb_timestamp_t SelectionService::server_time() {
    xcb_connection_t* c = connection();
    // Appending zero bytes leaves the property as it was, yet the server still reports a
    // PropertyNotify, which the window's event mask lets through.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    for (;;) {
        Reply<xcb_generic_event_t> event(xcb_wait_for_event(c));
        if (!event) return XCB_CURRENT_TIME;
        auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notice->window == window_) return notice->time;
        // Other events that arrive during the wait are handled here, otherwise a program's request
        // would be lost.
        handle(event.get());
    }
}

bool SelectionService::take(int which, std::shared_ptr<const std::string> text, xcb_timestamp_t at) {
    if (!usable()) return false;
    xcb_connection_t* c = connection();
    // A real time is needed because it is kept as since, which later requests are compared with
    // and TIMESTAMP reports.
    if (at == XCB_CURRENT_TIME) at = server_time();
    xcb_set_selection_owner(c, window_, names_[which], at);
    // Setting an owner has no reply, and the server silently ignores a time older than the last
    // change, so only asking for the owner shows whether it worked.
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, names_[which]), nullptr));
    bool ours = owner && owner->owner == window_;
    held_[which] = ours ? HeldText{std::move(text), at} : HeldText{};
    return ours;
}

// The queue is emptied before poll because xcb may have read events already while waiting for a
// reply; the socket would then stay quiet and poll would sleep over them.
bool SelectionService::serve_for(std::chrono::milliseconds wait, int wake_fd) {
    xcb_connection_t* c = connection();
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) handle(event.get());
    auto now = std::chrono::steady_clock::now();
    std::erase_if(transfers_, [&](const Transfer& transfer) { return now - transfer.last_step > transfer_patience; });
    // Answers are only buffered until here; unsent, they would wait out the whole sleep.
    xcb_flush(c);
    if (xcb_connection_has_error(c) != 0) return false;
    pollfd ready[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_fd, POLLIN, 0}};
    // An answer in increments is looked at again within its patience.
    if (!transfers_.empty()) wait = std::min<std::chrono::milliseconds>(wait, transfer_patience);
    // The wake descriptor comes second so that a count of 1 leaves it out. With a transfer open, a
    // wait of one hour shrinks to 10 seconds, so a later call gets to drop it if it stalls.
    poll(ready, wake_fd >= 0 ? 2 : 1, static_cast<int>(wait.count()));
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) handle(event.get());
    xcb_flush(c);
    return xcb_connection_has_error(c) == 0;
}

void SelectionService::handle(const xcb_generic_event_t* event) {
    // The top bit marks events sent by another client with SendEvent; masking it lets both kinds
    // match.
    switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            answer_request(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
            break;
        case XCB_SELECTION_CLEAR: {
            auto& clear = *reinterpret_cast<const xcb_selection_clear_event_t*>(event);
            int which = which_of(clear.selection);
            // A transfer under way goes on after this, as it shares ownership of its text.
            if (which >= 0 && clear.owner == window_) held_[which] = {};
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto& notice = *reinterpret_cast<const xcb_property_notify_event_t*>(event);
            // Only a deletion means that the requestor took a part. Our own writes to its property
            // come back as new values and must not set off another.
            if (notice.state == XCB_PROPERTY_DELETE) next_part(notice);
            break;
        }
        default:
            break;  // errors of requestors gone meanwhile, among others
    }
}

void SelectionService::answer_request(const xcb_selection_request_event_t& request) {
    xcb_connection_t* c = connection();
    // Clients of before ICCCM name no property: the target is the property.
    xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    int which = which_of(request.selection);
    bool answered = false;
    // A request from before we took the selection was meant for an earlier owner: with since at
    // 5000, one stamped 4000 is refused.
    if (which >= 0 && held_[which].text && request.owner == window_ &&
        (request.time == XCB_CURRENT_TIME || request.time >= held_[which].since)) {
        const HeldText& held = held_[which];
        if (request.target == targets_) {
            xcb_atom_t offered[] = {targets_, timestamp_, utf8_string_, text_plain_, text_};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                std::size(offered), offered);
            answered = true;
        } else if (request.target == timestamp_) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32, 1,
                                &held.since);
            answered = true;
        } else if (request.target == utf8_string_ || request.target == text_plain_ || request.target == text_) {
            answered = send_text(request.requestor, property, held.text);
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    // No property tells the requestor that it was refused, which also covers unknown targets and a
    // failed send_text.
    notify.property = answered ? property : xcb_atom_t{XCB_ATOM_NONE};
    // Sent after the property is written; the server works in order, so the requestor finds the
    // value there. An empty event mask delivers to the client that created the window.
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
}

bool SelectionService::send_text(xcb_window_t requestor, xcb_atom_t property,
                                 const std::shared_ptr<const std::string>& text) {
    xcb_connection_t* c = connection();
    if (text->size() <= part_size_) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, utf8_string_, 8,
                            static_cast<uint32_t>(text->size()), text->data());
        return true;
    }
    // In increments: the requestor deletes the property for each next part.
    if (text->size() > UINT32_MAX) return false;
    // Deletions on the requestor's window must be reported to us before the INCR value appears, or
    // the first one could be missed. Event masks are per client, so the requestor's own stays as
    // it is.
    uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &events);
    auto size = static_cast<uint32_t>(text->size());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, incr_, 32, 1, &size);
    transfers_.push_back({requestor, property, text, 0, std::chrono::steady_clock::now()});
    return true;
}

void SelectionService::next_part(const xcb_property_notify_event_t& deleted) {
    auto transfer = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& each) {
        return each.requestor == deleted.window && each.property == deleted.atom;
    });
    // Deletions that belong to no open transfer end here, such as those of a short text sent whole
    // or of a transfer dropped for its age.
    if (transfer == transfers_.end()) return;
    xcb_connection_t* c = connection();
    // With parts of 262144 bytes, a text of 600000 goes out as 262144, 262144, 75712 and then 0,
    // one for each deletion, the first being that of the INCR value.
    size_t part = std::min(part_size_, transfer->text->size() - transfer->sent);
    // The last part is empty: it tells the requestor that the text is whole.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property, utf8_string_, 8,
                        static_cast<uint32_t>(part), transfer->text->data() + transfer->sent);
    transfer->sent += part;
    transfer->last_step = std::chrono::steady_clock::now();
    if (part > 0) return;
    uint32_t no_events = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c, transfer->requestor, XCB_CW_EVENT_MASK, &no_events);
    transfers_.erase(transfer);
}

}  // namespace x11
