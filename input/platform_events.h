// The desktop services that input and the front end need. Each backend
// (platform/x11, platform/sim) implements every function declared here; nothing
// above platform/ knows which one it is linked with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Global desktop coordinates: origin at the top left of the main display,
// y growing downwards, in points.
struct Point {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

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

struct EventSource;  // defined by the backend
struct Event;        // defined by the backend

struct EventDeleter {
    void operator()(Event* event) const noexcept;
};
using EventRef = std::unique_ptr<Event, EventDeleter>;

// The event source that every synthesized event comes from; nullptr when the
// desktop refuses one (the caller tries again at its next use).
EventSource* create_event_source();

// Event creation never fails loudly: a null EventRef is simply not posted.
// A null source is allowed and makes an event without one.
EventRef create_mouse_event(EventSource* source, MouseEventType type, Point at, int32_t button);
// Pixel units, two wheels: vertical (positive is up) and horizontal (positive is left).
EventRef create_scroll_event(EventSource* source, int32_t vertical, int32_t horizontal);
// A key event for a physical key, named by its virtual key code: the numbering of
// the desktop the tool was written for (0 is the key of "a" on a US layout, 36
// Return, 55 Command, ...), whatever the backend's own key numbers are.
EventRef create_key_event(EventSource* source, uint16_t virtual_key, bool down);
// Whether the desktop has a key of this name beyond the virtual keys (on X, any
// keysym name, written as X writes it: case counts). Needs no desktop.
bool is_key_name(const char* name);
// A key event for a name that is_key_name accepts: the key of the layout that
// gives it, or a key that the backend borrows for it until its release.
EventRef create_named_key_event(EventSource* source, const char* name, bool down);
// The key event types exactly these UTF-16 units (at most 16) instead of what its
// key would type.
void set_unicode_string(Event& event, const char16_t* units, size_t count);
// The units that the next key events with text will type (the start of them):
// a backend that must prepare keys for characters may do so for these while
// this event goes out. They are not typed by this event.
void set_text_ahead(Event& event, const char16_t* units, size_t count);

void set_event_flags(Event& event, uint64_t mask);
void set_click_state(Event& event, int64_t click_state);

// Why an event did not reach the desktop, as a French message for the host;
// empty when it did.
using PostFailure = std::optional<std::string>;

// Delivers the event as if it came from the hardware, in posting order.
[[nodiscard]] PostFailure post_event(Event& event);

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

// The current ASCII-capable keyboard layout, for looking up which key types
// which character.
struct KeyboardLayout;  // defined by the backend
struct KeyboardLayoutDeleter {
    void operator()(KeyboardLayout* layout) const noexcept;
};
using KeyboardLayoutRef = std::unique_ptr<KeyboardLayout, KeyboardLayoutDeleter>;

// Null when the desktop has no such layout.
KeyboardLayoutRef copy_keyboard_layout();
// What the key types with no modifier held, as UTF-16 units; empty when nothing.
std::u16string key_characters(const KeyboardLayout& layout, uint16_t virtual_key);

Point pointer_location();
Size main_display_size();

bool accessibility_trusted();
void prompt_accessibility();
bool screen_capture_allowed();
void request_screen_capture();

// The raw uptime clock: does not advance while the machine sleeps.
uint64_t uptime_nanoseconds();
// Every pause of the tool goes through here, so a backend can record it.
void sleep_milliseconds(int milliseconds);

}  // namespace platform
