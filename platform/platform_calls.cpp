// The core's platform functions, each through the table of the backend that
// the process runs on.
#include <unistd.h>

#include <utility>

#include "platform/backend/backend.h"
#include "platform/capture.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/desktop_windows.h"
#include "platform/events.h"
#include "platform/keyboard_layout.h"

namespace platform {

std::optional<Point> pointer_location() {
    Point at;
    // Zero means that the backend has no position to give, and what it may have written to at is
    // then dropped.
    if (backend().pointer_location(&at.x, &at.y) == 0) return std::nullopt;
    return at;
}

Size main_display_size() {
    Size size;
    backend().main_display_size(&size.width, &size.height);
    return size;
}

bool accessibility_trusted() { return backend().accessibility_trusted() != 0; }
void prompt_accessibility() { backend().prompt_accessibility(); }
bool screen_capture_allowed() { return backend().screen_capture_allowed() != 0; }
void request_screen_capture() { backend().request_screen_capture(); }

// No backend needs the main thread: the capture side runs on its own queue,
// so the main thread only waits for the process to end.
void run_main_loop() {
    // pause returns each time a signal handler has run, so the loop goes back to waiting; this
    // function never returns.
    for (;;) pause();
}

EventSource* create_event_source() {
    // One static object stands for the source, so the pointer stays valid for the whole process
    // and callers do not own it. The backend is asked again on each call, and null means that it
    // could not open its source.
    static EventSource the_source;
    return backend().open_event_source() != 0 ? &the_source : nullptr;
}

namespace {

// Common start of the create functions: fields that they leave alone keep the defaults of Event.
// Of the source only its presence is kept, never the pointer, so an event can outlive any use of
// it.
EventRef new_event(EventSource* source, EventKind kind) {
    EventRef event = std::make_unique<Event>();
    event->kind = kind;
    event->has_source = source != nullptr;
    return event;
}

// Borrows the characters of text without copying them, so the result is valid only while text
// lives unchanged.
morvik_units units_of(const std::u16string& text) { return {text.data(), text.size()}; }

}  // namespace

EventRef create_mouse_event(EventSource* source, MouseEventType type, Point at, int32_t button) {
    EventRef event = new_event(source, EventKind::mouse);
    event->mouse_type = type;
    event->at = at;
    event->button = button;
    return event;
}

EventRef create_scroll_event(EventSource* source, int32_t vertical, int32_t horizontal) {
    EventRef event = new_event(source, EventKind::scroll);
    event->vertical = vertical;
    event->horizontal = horizontal;
    return event;
}

EventRef create_key_event(EventSource* source, uint16_t virtual_key, bool down) {
    EventRef event = new_event(source, EventKind::key);
    event->virtual_key = virtual_key;
    event->down = down;
    return event;
}

bool is_key_name(const char* name) { return backend().is_key_name(name) != 0; }

EventRef create_named_key_event(EventSource* source, const char* name, bool down) {
    EventRef event = new_event(source, EventKind::named_key);
    event->key_name = name;
    event->down = down;
    return event;
}

// Replaces any earlier text. A count of 0 still leaves a text in place, an empty one, which
// post_event reports as has_text 1 with size 0.
void set_unicode_string(Event& event, const char16_t* units, size_t count) { event.text.emplace(units, count); }
void set_text_ahead(Event& event, const char16_t* units, size_t count) { event.ahead.assign(units, count); }
void set_event_flags(Event& event, uint64_t mask) { event.flags = mask; }
void set_click_state(Event& event, int64_t click_state) { event.click_state = click_state; }

// Flattens the event into the plain struct that the backend table takes. The key name and both
// texts point into event, so they hold only as long as event does. Unlike most calls of the table,
// 0 means success here and becomes an empty PostFailure. The enums travel as their numbers, so
// their values must agree with those that the backends expect.
PostFailure post_event(const Event& event) {
    morvik_event plain{};
    plain.kind = static_cast<int32_t>(event.kind);
    plain.has_source = event.has_source ? 1 : 0;
    plain.mouse_type = static_cast<int32_t>(event.mouse_type);
    plain.x = event.at.x;
    plain.y = event.at.y;
    plain.button = event.button;
    plain.vertical = event.vertical;
    plain.horizontal = event.horizontal;
    plain.virtual_key = event.virtual_key;
    plain.key_name = event.key_name.c_str();
    plain.down = event.down ? 1 : 0;
    plain.has_text = event.text ? 1 : 0;
    if (event.text) plain.text = units_of(*event.text);
    plain.ahead = units_of(event.ahead);
    // The separate has_ fields keep a mask or click state of 0 that was asked for apart from one
    // never set, since both are sent as 0.
    plain.has_flags = event.flags ? 1 : 0;
    plain.flags = event.flags.value_or(0);
    plain.has_click_state = event.click_state ? 1 : 0;
    plain.click_state = event.click_state.value_or(0);
    char failure[512] = "";
    // The size travels with the buffer so that the backend can keep its message within it; the
    // text is copied out before the buffer goes.
    if (backend().post_event(&plain, {failure, sizeof failure}) == 0) return std::nullopt;
    return std::string(failure);
}

void finish_command_events() { backend().finish_command_events(); }
void abandon_command_events() { backend().abandon_command_events(); }
// A process that chose no backend has nothing to put back, and choosing one
// now would reach for a desktop (and say so on standard error when none answers).
void prepare_exit() {
    if (const morvik_desktop_backend* chosen = chosen_backend()) chosen->prepare_exit();
}

std::optional<KeyboardLayout> copy_keyboard_layout() {
    morvik_keyboard_layout plain{};
    if (backend().copy_keyboard_layout(&plain) == 0) return std::nullopt;
    // Builds the layout inside the optional, to be filled in place.
    std::optional<KeyboardLayout> layout(std::in_place);
    // The size given for each key is capped at MORVIK_KEY_UNITS, so a larger one cannot make
    // assign read beyond that key's units.
    for (uint16_t key = 0; key < virtual_key_count; ++key)
        layout->keys[key].assign(plain.units[key], std::min<size_t>(plain.sizes[key], MORVIK_KEY_UNITS));
    return layout;
}

uint64_t keyboard_layout_generation() { return backend().keyboard_layout_generation(); }

std::u16string key_characters(const KeyboardLayout& layout, uint16_t virtual_key) {
    // A code at or beyond virtual_key_count gives an empty string instead of indexing past the
    // table.
    return virtual_key < virtual_key_count ? layout.keys[virtual_key] : std::u16string();
}

void sleep_milliseconds(int milliseconds) { backend().sleep_milliseconds(milliseconds); }

namespace {

// The reason that a function of the table gives, if it gives one.
std::optional<std::string> reason_from(int (*ask)(morvik_message reason)) {
    char reason[512] = "";
    // Zero means that there is nothing to report, so callers read nullopt as the good case.
    if (ask({reason, sizeof reason}) == 0) return std::nullopt;
    return std::string(reason);
}

}  // namespace

std::optional<std::string> screen_capture_unavailable() { return reason_from(backend().screen_capture_unavailable); }

std::optional<std::string> screen_unreachable() { return reason_from(backend().screen_unreachable); }

namespace {

using DisplaysHandler = std::function<void(std::vector<Display>, CaptureResult)>;

// Runs the handler once with what the backend answered, then frees it.
void answer_displays(void* context, const uint32_t* ids, size_t count, const morvik_capture_error* error) noexcept {
    // Takes ownership before anything else, so the handler is freed on each path out. As the
    // function is noexcept, an exception thrown by the handler ends the process instead of
    // unwinding into the backend.
    std::unique_ptr<DisplaysHandler> handler(static_cast<DisplaysHandler*>(context));
    if (error != nullptr) {
        // The text is copied into an error of our own, so the handler may keep it after the
        // backend's goes. A null message leaves the field without a value.
        CaptureError copied{error->user_declined != 0, std::nullopt};
        if (error->message != nullptr) copied.message = error->message;
        // With an error the display list is empty, and ids and count are not read.
        return (*handler)({}, copied);
    }
    std::vector<Display> displays;
    for (size_t i = 0; i < count; ++i) displays.push_back({ids[i]});
    (*handler)(std::move(displays), std::nullopt);
}

}  // namespace

void get_shareable_displays(DisplaysHandler handler) {
    // The handler crosses the table as a bare pointer that answer_displays deletes. The backend
    // must therefore call back exactly once: no call leaks the handler, and a second would use
    // freed memory.
    backend().get_shareable_displays(answer_displays, new DisplaysHandler(std::move(handler)));
}

uint32_t main_display_id() { return backend().main_display_id(); }

namespace {

// What a window or selection function of the table answered: none when done.
std::optional<DesktopRefusal> refusal_of(int answer, const char* reason) {
    switch (answer) {
        case MORVIK_DONE:
            return std::nullopt;
        case MORVIK_REFUSED_UNKNOWN_WINDOW:
            return DesktopRefusal{DesktopRefusal::Kind::unknown_window, reason};
        case MORVIK_REFUSED_UNSUPPORTED:
            return DesktopRefusal{DesktopRefusal::Kind::unsupported, reason};
        default:
            return DesktopRefusal{DesktopRefusal::Kind::desktop, reason};
    }
}

void add_window(void* context, const morvik_window* plain) noexcept {
    WindowInfo window{plain->id, plain->title, plain->app, plain->pid, plain->active != 0, std::nullopt};
    if (plain->has_bounds != 0) window.bounds = Bounds{plain->x, plain->y, plain->width, plain->height};
    static_cast<std::vector<WindowInfo>*>(context)->push_back(std::move(window));
}

void take_text(void* context, const char* text, size_t size) noexcept {
    static_cast<std::string*>(context)->assign(text, size);
}

}  // namespace

std::optional<DesktopRefusal> list_windows(std::vector<WindowInfo>& windows) {
    windows.clear();
    char reason[512] = "";
    return refusal_of(backend().list_windows(add_window, &windows, {reason, sizeof reason}), reason);
}

std::optional<DesktopRefusal> activate_window(const std::string& id) {
    char reason[512] = "";
    return refusal_of(backend().activate_window(id.c_str(), {reason, sizeof reason}), reason);
}

std::optional<Point> window_origin(int64_t pid, const std::string& title) {
    std::vector<WindowInfo> windows;
    if (list_windows(windows)) return std::nullopt;
    const WindowInfo* found = nullptr;
    for (const WindowInfo& window : windows) {
        if (window.pid != pid) continue;
        if (found == nullptr || (window.title == title && found->title != title)) found = &window;
    }
    if (found == nullptr || !found->bounds) return std::nullopt;
    return Point{found->bounds->x, found->bounds->y};
}

std::optional<DesktopRefusal> read_selection(Selection selection, std::string& text) {
    text.clear();
    char reason[512] = "";
    return refusal_of(
        backend().read_selection(static_cast<int32_t>(selection), take_text, &text, {reason, sizeof reason}), reason);
}

std::optional<DesktopRefusal> write_selection(Selection selection, const std::string& text) {
    char reason[512] = "";
    return refusal_of(backend().write_selection(static_cast<int32_t>(selection), text.data(), text.size(),
                                                {reason, sizeof reason}),
                      reason);
}

}  // namespace platform
