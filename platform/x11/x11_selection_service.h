// Serving text selections (ICCCM): a window of its own on a connection of its
// own that owns CLIPBOARD or PRIMARY and answers every program that asks for
// their text (UTF8_STRING, TEXT, text/plain;charset=utf-8), their TARGETS and
// TIMESTAMP, in increments (INCR) where the text is larger than one request.
// One thread runs a service: the process's own (x11_selections.cpp), or the
// process that keeps serving after the end of the process.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/shared/selection_jobs.h"
#include "platform/x11/x11_connection.h"

namespace x11 {

using platform::HeldText;
using platform::selection_count;

// The atom of each selection, in that order.
std::vector<xcb_atom_t> selection_names(xcb_connection_t* connection);

class SelectionService {
public:
    // Its window on display's connection; not usable when that cannot be had.
    explicit SelectionService(Display display);
    SelectionService(const SelectionService&) = delete;
    SelectionService& operator=(const SelectionService&) = delete;

    bool usable() const { return window_ != XCB_WINDOW_NONE && xcb_connection_has_error(connection()) == 0; }
    xcb_connection_t* connection() const { return display_.connection.get(); }

    // Takes the selection for text, from time at (XCB_CURRENT_TIME: now, as
    // the server tells it); true when the service holds it afterwards. A time
    // older than the last owner's leaves it to that owner.
    bool take(int which, std::shared_ptr<const std::string> text, xcb_timestamp_t at);

    // What it holds of the selection, since a server time.
    const HeldText& held(int which) const { return held_[which]; }
    bool holds_any() const;

    // Handles every event that has come, without waiting, and sends the
    // answers; then waits for the next event at most wait (or until wake_fd,
    // when not -1, is readable). False once the connection is lost.
    bool serve_for(std::chrono::milliseconds wait, int wake_fd);

private:
    struct Transfer {  // an answer in increments, waiting for its next part
        xcb_window_t requestor;
        xcb_atom_t property;
        std::shared_ptr<const std::string> text;
        size_t sent;
        std::chrono::steady_clock::time_point last_step;
    };

    void handle(const xcb_generic_event_t* event);
    void answer_request(const xcb_selection_request_event_t& request);
    bool send_text(xcb_window_t requestor, xcb_atom_t property, const std::shared_ptr<const std::string>& text);
    void next_part(const xcb_property_notify_event_t& deleted);
    xcb_timestamp_t server_time();
    int which_of(xcb_atom_t selection) const;

    Display display_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    std::vector<xcb_atom_t> names_;
    xcb_atom_t targets_ = XCB_ATOM_NONE, timestamp_ = XCB_ATOM_NONE, utf8_string_ = XCB_ATOM_NONE,
               text_ = XCB_ATOM_NONE, text_plain_ = XCB_ATOM_NONE, incr_ = XCB_ATOM_NONE;
    size_t part_size_ = 0;  // the most of a text that one request carries
    HeldText held_[selection_count];
    std::vector<Transfer> transfers_;
};

}  // namespace x11
