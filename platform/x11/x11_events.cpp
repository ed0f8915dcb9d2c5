// The event services on X: events become XTest input on the desktop connection.
#include <variant>

#include "input/platform_events.h"
#include "platform/x11/x11_coordinates.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_event.h"
#include "platform/x11/x11_held_modifiers.h"
#include "platform/x11/x11_key_actions.h"
#include "platform/x11/x11_keymap_restore.h"
#include "platform/x11/x11_keysym_keys.h"
#include "platform/x11/x11_pointer_actions.h"

namespace platform {

// XTest needs no source object: the one source stands for "the display opens
// and offers XTEST", and posting goes through the desktop connection, which
// reconnects on its own.
struct EventSource {};

void EventDeleter::operator()(Event* event) const noexcept { delete event; }

EventSource* create_event_source() {
    static EventSource the_source;
    bool usable = false;
    x11::with_desktop([&](x11::Desktop& desktop) { usable = desktop.has_xtest; });
    return usable ? &the_source : nullptr;
}

EventRef create_mouse_event(EventSource*, MouseEventType type, Point at, int32_t button) {
    std::optional<uint8_t> x_button = x11::x_button_for(type, button);
    if (!x_button) return nullptr;
    return EventRef(new Event{PointerAction{type, at, *x_button}, std::nullopt, 0});
}

EventRef create_scroll_event(EventSource*, int32_t vertical, int32_t horizontal) {
    return EventRef(new Event{WheelAction{vertical, horizontal}, std::nullopt, 0});
}

void set_event_flags(Event& event, uint64_t mask) { event.flags = mask; }

void set_click_state(Event& event, int64_t click_state) { event.click_state = click_state; }

namespace {

bool posts_nothing(const Event& event) {
    const WheelAction* wheel = std::get_if<WheelAction>(&event.action);
    return wheel != nullptr && wheel->vertical == 0 && wheel->horizontal == 0;
}

PostFailure send_action(x11::Desktop& desktop, const PointerAction& action) {
    xcb_connection_t* connection = desktop.connection();
    const xcb_screen_t* screen = desktop.display.screen;
    // A motion to where the pointer already is still reaches clients as a
    // motion event; a click must not show one, so look first.
    bool works_button = x11::works_button(action.type);
    xcb_query_pointer_cookie_t pointer_cookie{};
    if (works_button) pointer_cookie = xcb_query_pointer(connection, screen->root);
    // The layout that the display size came from; a change notice that came
    // since then has made it be read again.
    x11::RootPoint at = x11::to_root(action.at, desktop.main_monitor());
    bool move_first = true;
    if (works_button) {
        x11::Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(connection, pointer_cookie, nullptr));
        move_first = !pointer || !pointer->same_screen || pointer->root_x != at.x || pointer->root_y != at.y;
    }
    x11::send_pointer(connection, screen->root, at, move_first, action);
    return std::nullopt;
}

PostFailure send_action(x11::Desktop& desktop, const WheelAction& action) {
    x11::send_wheel(desktop.connection(), action);
    return std::nullopt;
}

PostFailure send_action(x11::Desktop& desktop, const KeyAction& action) {
    return x11::send_key_action(desktop, action.keycode, action.down, action.text, action.ahead);
}

// The key that the event itself presses or releases, 0 for none.
xcb_keycode_t key_of(const Event& event) {
    const KeyAction* key = std::get_if<KeyAction>(&event.action);
    return key != nullptr && !key->text ? key->keycode : 0;
}

}  // namespace

PostFailure post_event(Event& event) {
    if (posts_nothing(event)) return std::nullopt;
    PostFailure failure;
    bool reached = x11::with_desktop([&](x11::Desktop& desktop) {
        if (!desktop.has_xtest) {
            failure = x11::error_text(x11::X11Error::xtest_missing);
            return;
        }
        // An event whose flags were never set asks for no modifier either.
        uint64_t asked = event.flags.value_or(0);
        auto* key = std::get_if<KeyAction>(&event.action);
        if (key != nullptr && key->keysym != 0) {
            x11::KeysymKey found;
            failure = x11::keysym_key(desktop, key->keysym, key->down, (asked & flag_shift) != 0, found);
            if (failure || found.keycode == 0) return;
            key->keycode = found.keycode;
            if (found.shift) asked |= flag_shift;
        }
        uint64_t flags =
            x11::flags_to_hold(desktop.connection(), desktop.keyboard, desktop.flag_keys, asked, key_of(event));
        x11::hold_flag_keys(desktop.connection(), desktop.keyboard, desktop.flag_keys, flags);
        failure = std::visit([&](const auto& action) { return send_action(desktop, action); }, event.action);
        // Under the same lock as the sending: whoever takes the desktop next
        // (the end of the process, on another thread) sees what is down.
        x11::note_presses(desktop.command_presses, event);
        // On the server, and so in posting order, before the caller goes on;
        // a server that went away meanwhile did not get it.
        x11::round_trip(desktop.connection());
        if (xcb_connection_has_error(desktop.connection()) != 0)
            failure = x11::error_text(x11::X11Error::connection_lost);
    });
    if (!reached) return x11::error_text(x11::X11Error::connection_lost);
    return failure;
}

namespace {

// The command's own presses first, so that a button let go of still shows the
// modifiers that it was pressed with.
void let_go_of_command_input(x11::Desktop& desktop) {
    if (desktop.command_presses.down.empty() && !desktop.flag_keys.any_held()) return;
    for (const x11::PressedInput& held : desktop.command_presses.down) {
        if (!held.is_button) x11::note_let_go(desktop.spare_keys, held.code);
    }
    x11::release_presses(desktop.connection(), desktop.command_presses);
    x11::release_flag_keys(desktop.connection(), desktop.flag_keys);
    x11::round_trip(desktop.connection());
}

}  // namespace

void finish_command_events() {
    x11::with_desktop([](x11::Desktop& desktop) {
        desktop.command_presses.down.clear();
        let_go_of_command_input(desktop);
    });
}

void abandon_command_events() { x11::with_desktop(let_go_of_command_input); }

void prepare_exit() {
    x11::close_desktop([](x11::Desktop& desktop) {
        let_go_of_command_input(desktop);
        x11::restore_spare_keys_now(desktop);
    });
}

}  // namespace platform
