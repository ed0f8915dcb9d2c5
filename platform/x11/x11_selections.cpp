#include "platform/x11/x11_selections.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/backend_answers.h"
#include "platform/linux/shared/selection_keeper.h"
#include "platform/messages.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_selection_service.h"

namespace x11 {

namespace {

// How long the owner of a selection may take to answer, for each part of the text.
constexpr std::chrono::milliseconds owner_patience{3000};

const char* selection_word(int32_t which) { return which == 1 ? "PRIMARY" : "CLIPBOARD"; }

int refused(int kind, const messages::Message& message, int32_t which, morvik_message failure) {
    return platform::refusal_answer(kind, messages::format(message, selection_word(which)), failure);
}

// Waits for the first event that wanted accepts, until deadline; what comes
// before it is dropped (the reading window asked for nothing else).
template <class Wanted>
Reply<xcb_generic_event_t> wait_for(xcb_connection_t* connection, std::chrono::steady_clock::time_point deadline,
                                    Wanted wanted) {
    for (;;) {
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)})
            if (wanted(event.get())) return event;
        if (xcb_connection_has_error(connection) != 0) return nullptr;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return nullptr;
        pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&ready, 1, static_cast<int>(left.count()) + 1);
    }
}

// The whole property, deleted as it is read (which, for text in
// increments, asks for the next part).
Reply<xcb_get_property_reply_t> take_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr));
}

std::string value_of(const xcb_get_property_reply_t* reply) {
    auto* data = static_cast<const char*>(xcb_get_property_value(reply));
    return std::string(data, static_cast<size_t>(xcb_get_property_value_length(reply)));
}

enum class Conversion { text, refused, unanswered };

// Asks the owner for the selection as target, into property on window; the
// text it gave, all parts of it.
Conversion convert(xcb_connection_t* c, xcb_window_t window, xcb_atom_t selection, xcb_atom_t target,
                   xcb_atom_t property, xcb_atom_t incr, std::string& text) {
    xcb_convert_selection(c, window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    Reply<xcb_generic_event_t> notified =
        wait_for(c, std::chrono::steady_clock::now() + owner_patience, [&](const xcb_generic_event_t* event) {
            return (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                   reinterpret_cast<const xcb_selection_notify_event_t*>(event)->requestor == window;
        });
    if (!notified) return Conversion::unanswered;
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property == XCB_ATOM_NONE)
        return Conversion::refused;
    Reply<xcb_get_property_reply_t> value = take_property(c, window, property);
    if (!value) return Conversion::unanswered;
    if (value->type != incr) {
        text = value_of(value.get());
        return Conversion::text;
    }
    // In increments: each new value is the next part, an empty one the end.
    text.clear();
    for (;;) {
        Reply<xcb_generic_event_t> next =
            wait_for(c, std::chrono::steady_clock::now() + owner_patience, [&](const xcb_generic_event_t* event) {
                auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                return (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notice->window == window &&
                       notice->atom == property && notice->state == XCB_PROPERTY_NEW_VALUE;
            });
        if (!next) return Conversion::unanswered;
        Reply<xcb_get_property_reply_t> part = take_property(c, window, property);
        if (!part) return Conversion::unanswered;
        if (xcb_get_property_value_length(part.get()) == 0) return Conversion::text;
        text += value_of(part.get());
    }
}

platform::SelectionJobs& own_selections() {
    // Never destroyed: the process ends with live threads and no static destructors.
    static auto* the_jobs = new platform::SelectionJobs;
    return *the_jobs;
}

// The process's own service, on a thread of its own that alone touches it.
void serve(const std::shared_ptr<SelectionService>& service) {
    platform::SelectionJobs& jobs = own_selections();
    for (;;) {
        bool connected = service->serve_for(std::chrono::hours(1), jobs.wake_fd());
        std::vector<platform::SelectionJobs::Job> writes = jobs.take_jobs(connected);
        std::vector<bool> taken;
        for (platform::SelectionJobs::Job& job : writes)
            taken.push_back(connected && service->take(job.which, job.text, XCB_CURRENT_TIME));
        // A lost server took the selections with it; the next write connects again.
        const HeldText held[selection_count] = {connected ? service->held(0) : HeldText{},
                                                connected ? service->held(1) : HeldText{}};
        jobs.publish(held, writes, taken);
        if (!connected) return;
    }
}

bool start_serving() {
    Display display = connect_display();
    if (!display.connection) return false;
    auto service = std::make_shared<SelectionService>(std::move(display));
    if (!service->usable()) return false;
    std::thread(serve, service).detach();
    return true;
}

}  // namespace

int read_selection(int32_t which, morvik_text_answer answer, void* context, morvik_message failure) {
    SigpipeBlocked quiet;
    Display display = connect_display();
    if (!display.connection)
        return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, error_text(X11Error::display_unreachable), failure);
    xcb_connection_t* c = display.connection.get();
    xcb_atom_t selection = selection_names(c)[which == 1 ? 1 : 0];
    std::vector<xcb_atom_t> atoms = intern_atoms(c, {"UTF8_STRING", "INCR", "MORVIK_SELECTION"});
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner) return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, error_text(X11Error::connection_lost), failure);
    std::string text;
    if (owner->owner != XCB_WINDOW_NONE) {
        xcb_window_t window = xcb_generate_id(c);
        uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, display.screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        // UTF-8 first; Latin-1 from owners that have only that.
        Conversion got = convert(c, window, selection, atoms[0], atoms[2], atoms[1], text);
        if (got == Conversion::refused) {
            got = convert(c, window, selection, XCB_ATOM_STRING, atoms[2], atoms[1], text);
            text = latin1_to_utf8(text);
        }
        if (got == Conversion::unanswered)
            return refused(MORVIK_REFUSED_DESKTOP, messages::x11_selection_unanswered, which, failure);
        if (got == Conversion::refused)
            return refused(MORVIK_REFUSED_DESKTOP, messages::x11_selection_not_text, which, failure);
    }
    answer(context, text.data(), text.size());
    return MORVIK_DONE;
}

int write_selection(int32_t which, const char* text, size_t size, morvik_message failure) {
    SigpipeBlocked quiet;
    std::optional<bool> taken =
        own_selections().write(which == 1 ? 1 : 0, std::make_shared<const std::string>(text, size), start_serving);
    if (!taken)
        return platform::refusal_answer(MORVIK_REFUSED_DESKTOP, error_text(X11Error::display_unreachable), failure);
    if (!*taken) return refused(MORVIK_REFUSED_DESKTOP, messages::x11_selection_not_taken, which, failure);
    return MORVIK_DONE;
}

void hand_over_selections() {
    std::vector<std::pair<int, HeldText>> held = own_selections().holding();
    if (held.empty()) return;
    // A fresh connection of its own takes over at the same times as this
    // process took them, which no longer works once another program took a
    // selection since.
    std::optional<SelectionService> service;
    platform::start_selection_keeper(
        [&] {
            service.emplace(connect_display());
            bool holds = false;
            for (const auto& [which, selection] : held) holds = service->take(which, selection.text, selection.since) || holds;
            return holds;
        },
        [&] {
            while (service->holds_any())
                if (!service->serve_for(std::chrono::hours(1), -1)) return;
        });
}

}  // namespace x11
