// The event services of events.h that the Linux backends on a process
// desktop (process_desktop.h) run alike: an event handed to the poster of its
// kind, and what a command's end does with what it pressed. Each backend
// gives the posters and the releases of its own devices.
#pragma once

#include <cstdint>
#include <string>

#include "platform/events.h"
#include "platform/linux/shared/process_desktop.h"

namespace platform {

// Posts one event of its kind on the desktop, with the flags it asks for.
template <typename Desktop>
using EventPoster = PostFailure (*)(Desktop&, const morvik_event& event, uint64_t flags);

// Each event has been handled by the desktop when this returns without a
// failure; a desktop out of reach fails with why.
template <typename Desktop, WithDesktop<Desktop> with_desktop, EventPoster<Desktop> post_mouse,
          EventPoster<Desktop> post_scroll, EventPoster<Desktop> post_key>
PostFailure post_event(const morvik_event& event) {
    PostFailure failure;
    std::string why;
    // An event whose flags were never set asks for no modifier either.
    uint64_t flags = event.has_flags != 0 ? event.flags : 0;
    bool reached = with_desktop(
        [&](Desktop& desktop) {
            switch (static_cast<EventKind>(event.kind)) {
                case EventKind::mouse: failure = post_mouse(desktop, event, flags); break;
                case EventKind::scroll: failure = post_scroll(desktop, event, flags); break;
                case EventKind::key:
                case EventKind::named_key: failure = post_key(desktop, event, flags); break;
            }
        },
        why);
    if (!reached) return why;
    return failure;
}

// A command that ended as it should: what it pressed and kept down was its
// purpose (keydown, mouse down) and stays down; then end_command lets go of
// what it held only for its events (the modifiers of their flags).
template <typename Desktop, WithDesktop<Desktop> with_desktop, void (*end_command)(Desktop&)>
void finish_command_events() {
    std::string why;
    with_desktop(
        [](Desktop& desktop) {
            desktop.kept_presses.insert(desktop.kept_presses.end(), desktop.command_presses.begin(),
                                        desktop.command_presses.end());
            desktop.command_presses.clear();
            end_command(desktop);
        },
        why);
}

// A command that failed or was cut short: let_go lets go of all it holds.
template <typename Desktop, WithDesktop<Desktop> with_desktop, PostFailure (*let_go)(Desktop&)>
void abandon_command_events() {
    std::string why;
    with_desktop([](Desktop& desktop) { (void)let_go(desktop); }, why);
}

}  // namespace platform
