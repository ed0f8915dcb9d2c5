// Synthesized input events: what the core asks the desktop to deliver. An
// event is a plain description; the backend that the process runs on
// (platform/backend/backend.h) turns it into its own input when it is posted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"

namespace platform {

// Mouse event types, numbered as the commands' algorithms number them.
enum class MouseEventType : int32_t {
    left_down = 1,
    left_up = 2,
    right_down = 3,
    right_up = 4,
    moved = 5,
    left_dragged = 6,
    other_down = 25,
    other_up = 26,
};

// Modifier flag bits carried by events.
inline constexpr uint64_t flag_shift = 0x20000;
inline constexpr uint64_t flag_control = 0x40000;
inline constexpr uint64_t flag_option = 0x80000;
inline constexpr uint64_t flag_command = 0x100000;

// The source that every synthesized event comes from.
struct EventSource {};

enum class EventKind : int32_t { mouse = 0, scroll = 1, key = 2, named_key = 3 };

struct Event {
    EventKind kind = EventKind::mouse;
    bool has_source = true;
    // A mouse event: its type, where, and the button number of other_down/up.
    MouseEventType mouse_type = MouseEventType::moved;
    Point at;
    int32_t button = 0;
    // A scroll event, in pixel units: vertical (positive is up) and horizontal
    // (positive is left).
    int32_t vertical = 0;
    int32_t horizontal = 0;
    // A key event: a physical key named by its virtual key code, or (named_key)
    // a key name that is_key_name accepts; pressed or released.
    uint16_t virtual_key = 0;
    std::string key_name;
    bool down = false;
    // The text that a key press types instead of what its key would type.
    std::optional<std::u16string> text;
    // The units that the next key events with text will type (the start of
    // them): a backend that must prepare keys for characters may do so for
    // these while this event goes out. They are not typed by this event.
    std::u16string ahead;
    std::optional<uint64_t> flags;
    std::optional<int64_t> click_state;
};
// Never null: the core makes its events itself.
using EventRef = std::unique_ptr<Event>;

// The event source, or nullptr when the desktop refuses one (the caller tries
// again at its next use).
EventSource* create_event_source();

// A null source is allowed and makes an event without one.
EventRef create_mouse_event(EventSource* source, MouseEventType type, Point at, int32_t button);
EventRef create_scroll_event(EventSource* source, int32_t vertical, int32_t horizontal);
// A key event for a physical key, named by its virtual key code: the numbering of
// the desktop the tool was written for (0 is the key of "a" on a US layout, 36
// Return, 55 Command, ...), whatever the backend's own key numbers are.
EventRef create_key_event(EventSource* source, uint16_t virtual_key, bool down);
// Whether the desktop has a key of this name beyond the virtual keys (any X
// keysym name, written as X writes it: case counts).
bool is_key_name(const char* name);
// A key event for a name that is_key_name accepts: the key of the layout that
// gives it, or a key that the backend borrows for it until its release.
EventRef create_named_key_event(EventSource* source, const char* name, bool down);
// At most 16 units.
void set_unicode_string(Event& event, const char16_t* units, size_t count);
void set_text_ahead(Event& event, const char16_t* units, size_t count);
void set_event_flags(Event& event, uint64_t mask);
void set_click_state(Event& event, int64_t click_state);

// Why an event did not reach the desktop, as a French message for the host;
// empty when it did.
using PostFailure = std::optional<std::string>;

// Delivers the event as if it came from the hardware, in posting order.
[[nodiscard]] PostFailure post_event(const Event& event);

// Called once a command has posted its last event, so that a backend can let go
// of whatever it held on behalf of event flags (no modifier stays down). Keys
// and buttons that the command pressed and did not release stay down: that was
// the command's purpose (keydown, mouse down).
void finish_command_events();

// Called instead when a command is abandoned after its first event (a failure,
// or the process ending mid-command): the backend lets go of the flag keys and
// of every key and button that the command pressed and has not released.
void abandon_command_events();

// Called before the process ends, normally or on a termination signal, from any
// thread, possibly while a command runs: the backend abandons the running
// command's events and puts back what it changed on the desktop.
void prepare_exit();

}  // namespace platform
