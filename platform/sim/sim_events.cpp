// The event services on the simulated desktop: events are recorded, not delivered.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "platform/backend/backend.h"
#include "platform/backend/posix_clock.h"
#include "platform/events.h"
#include "platform/sim/sim_desktop.h"

namespace sim {

namespace {

std::string kind_text(const morvik_event& event) {
    switch (static_cast<platform::EventKind>(event.kind)) {
        case platform::EventKind::mouse:
            return "mouse type=" + std::to_string(event.mouse_type) + " button=" + std::to_string(event.button);
        case platform::EventKind::scroll:
            return "scroll v=" + std::to_string(event.vertical) + " h=" + std::to_string(event.horizontal);
        case platform::EventKind::key:
            return "key code=" + std::to_string(event.virtual_key) + (event.down ? " down" : " up");
        case platform::EventKind::named_key:
            return std::string("key name=") + event.key_name + (event.down ? " down" : " up");
    }
    return "?";
}

// The end of the process comes from another thread than the command's (a
// signal's, or the watch on the host's output), as on the real desktops,
// which take every event under a lock and none once their clean-up is done.
std::mutex events_lock;
bool ended = false;  // under events_lock

// Under events_lock.
void abandon_unlocked() {
    if (!std::exchange(desktop().command_posted, false)) return;
    log_line("abandon");
}

}  // namespace

bool open_event_source() {
    Desktop& d = desktop();
    if (d.source_refusals > 0) {
        --d.source_refusals;
        log_line("source refused");
        return false;
    }
    log_line("source");
    return true;
}

platform::PostFailure post_event(const morvik_event& event) {
    std::lock_guard<std::mutex> hold(events_lock);
    if (ended) return "sim : bureau fermé";
    Desktop& d = desktop();
    std::string kind = kind_text(event);
    if (d.post_limit >= 0 && d.posted >= d.post_limit) {
        log_line("refused " + kind);
        return "sim : bureau perdu";
    }
    ++d.posted;
    d.command_posted = true;
    std::string line = kind;
    if (static_cast<platform::EventKind>(event.kind) == platform::EventKind::mouse) {
        line += " x=" + number(event.x) + " y=" + number(event.y);
        // Posting a mouse event puts the pointer where the event is.
        d.pointer = {event.x, event.y};
    }
    if (event.has_click_state) line += " click=" + std::to_string(event.click_state);
    if (event.has_flags) {
        char flags[24];
        std::snprintf(flags, sizeof flags, " flags=0x%" PRIx64, event.flags);
        line += flags;
    }
    if (event.has_text) line += " text=" + quoted(std::u16string(event.text.data, event.text.size));
    if (!event.has_source) line += " nosource";
    log_line(line);
    return std::nullopt;
}

void finish_command_events() {
    std::lock_guard<std::mutex> hold(events_lock);
    desktop().command_posted = false;
}

// Logged only where there is something to let go of: a command that fails
// before its first event has nothing to abandon.
void abandon_command_events() {
    std::lock_guard<std::mutex> hold(events_lock);
    abandon_unlocked();
}

// The end of the process abandons the running command, if any; the simulated
// desktop has nothing else to put back. From then on it takes nothing, and
// the log ends there: no event and no pause of the command that goes on
// until the process is gone.
void prepare_exit() {
    std::lock_guard<std::mutex> hold(events_lock);
    abandon_unlocked();
    ended = true;
}

bool accessibility_trusted() {
    Desktop& d = desktop();
    size_t index = std::min(d.trust_queries, d.trust_answers.size() - 1);
    ++d.trust_queries;
    bool trusted = d.trust_answers[index] == '1';
    log_line(trusted ? "trusted? yes" : "trusted? no");
    return trusted;
}

void prompt_accessibility() { log_line("prompt accessibility"); }

bool screen_capture_allowed() {
    bool allowed = desktop().screen_allowed;
    log_line(allowed ? "screen? yes" : "screen? no");
    return allowed;
}

void request_screen_capture() { log_line("request screen"); }

void sleep_milliseconds(int milliseconds) {
    {
        std::lock_guard<std::mutex> hold(events_lock);
        if (!ended) log_line("pause " + std::to_string(milliseconds));
    }
    if (desktop().sleeps) platform::sleep_for(milliseconds);
}

}  // namespace sim
