// The event services on the simulated desktop: events are recorded, not delivered.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "input/platform_events.h"
#include "platform/sim/sim_desktop.h"

namespace platform {

struct EventSource {};

struct Event {
    std::string kind;  // "mouse type=5 button=0", "scroll v=-80 h=0", ...
    bool has_position = false;
    Point at;
    bool has_source = true;
    bool has_click_state = false;
    int64_t click_state = 0;
    bool has_flags = false;
    uint64_t flags = 0;
    bool has_text = false;
    std::u16string text;
};

void EventDeleter::operator()(Event* event) const noexcept { delete event; }

EventSource* create_event_source() {
    sim::Desktop& d = sim::desktop();
    if (d.source_refusals > 0) {
        --d.source_refusals;
        sim::log_line("source refused");
        return nullptr;
    }
    static EventSource the_source;
    sim::log_line("source");
    return &the_source;
}

namespace {

EventRef new_event(EventSource* source, std::string kind) {
    EventRef event(new Event);
    event->kind = std::move(kind);
    event->has_source = source != nullptr;
    return event;
}

}  // namespace

EventRef create_mouse_event(EventSource* source, MouseEventType type, Point at, int32_t button) {
    EventRef event = new_event(source, "mouse type=" + std::to_string(static_cast<int32_t>(type)) +
                                           " button=" + std::to_string(button));
    event->has_position = true;
    event->at = at;
    return event;
}

EventRef create_scroll_event(EventSource* source, int32_t vertical, int32_t horizontal) {
    return new_event(source, "scroll v=" + std::to_string(vertical) + " h=" + std::to_string(horizontal));
}

EventRef create_key_event(EventSource* source, uint16_t virtual_key, bool down) {
    return new_event(source, "key code=" + std::to_string(virtual_key) + (down ? " down" : " up"));
}

EventRef create_named_key_event(EventSource* source, const char* name, bool down) {
    return new_event(source, std::string("key name=") + name + (down ? " down" : " up"));
}

void set_unicode_string(Event& event, const char16_t* units, size_t count) {
    event.has_text = true;
    event.text.assign(units, count);
}

// The simulated desktop has every character at hand: nothing to prepare.
void set_text_ahead(Event&, const char16_t*, size_t) {}

void set_event_flags(Event& event, uint64_t mask) {
    event.has_flags = true;
    event.flags = mask;
}

void set_click_state(Event& event, int64_t click_state) {
    event.has_click_state = true;
    event.click_state = click_state;
}

PostFailure post_event(Event& event) {
    sim::Desktop& d = sim::desktop();
    if (d.post_limit >= 0 && d.posted >= d.post_limit) {
        sim::log_line("refused " + event.kind);
        return "sim : bureau perdu";
    }
    ++d.posted;
    d.command_posted = true;
    std::string line = event.kind;
    if (event.has_position) {
        line += " x=" + sim::number(event.at.x) + " y=" + sim::number(event.at.y);
        // Posting a mouse event puts the pointer where the event is.
        sim::desktop().pointer = event.at;
    }
    if (event.has_click_state) line += " click=" + std::to_string(event.click_state);
    if (event.has_flags) {
        char flags[24];
        std::snprintf(flags, sizeof flags, " flags=0x%" PRIx64, event.flags);
        line += flags;
    }
    if (event.has_text) line += " text=" + sim::quoted(event.text);
    if (!event.has_source) line += " nosource";
    sim::log_line(line);
    return std::nullopt;
}

void finish_command_events() { sim::desktop().command_posted = false; }

// Logged only where there is something to let go of: a command that fails
// before its first event has nothing to abandon.
void abandon_command_events() {
    if (!std::exchange(sim::desktop().command_posted, false)) return;
    sim::log_line("abandon");
}

// The end of the process abandons the running command, if any; the simulated
// desktop has nothing else to put back.
void prepare_exit() { abandon_command_events(); }

Point pointer_location() { return sim::desktop().pointer; }

Size main_display_size() { return sim::desktop().display; }

bool accessibility_trusted() {
    sim::Desktop& d = sim::desktop();
    size_t index = std::min(d.trust_queries, d.trust_answers.size() - 1);
    ++d.trust_queries;
    bool trusted = d.trust_answers[index] == '1';
    sim::log_line(trusted ? "trusted? yes" : "trusted? no");
    return trusted;
}

void prompt_accessibility() { sim::log_line("prompt accessibility"); }

bool screen_capture_allowed() {
    bool allowed = sim::desktop().screen_allowed;
    sim::log_line(allowed ? "screen? yes" : "screen? no");
    return allowed;
}

void request_screen_capture() { sim::log_line("request screen"); }

void sleep_milliseconds(int milliseconds) {
    sim::log_line("pause " + std::to_string(milliseconds));
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
