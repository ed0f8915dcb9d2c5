// The event services on X: events become XTest input on the desktop connection.
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <variant>

#include "input/platform_events.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_event.h"
#include "platform/x11/x11_key_codes.h"
#include "platform/x11/x11_key_presses.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_modifier_keys.h"
#include "platform/x11/x11_pointer.h"
#include "platform/x11/x11_text.h"

namespace x11 {

namespace {

void note(CommandPresses& presses, PressedInput input, bool down) {
    auto same = [&](const PressedInput& held) { return held.is_button == input.is_button && held.code == input.code; };
    auto found = std::find_if(presses.down.begin(), presses.down.end(), same);
    if (down && found == presses.down.end()) presses.down.push_back(input);
    // A release of what an earlier command held is not this command's.
    if (!down && found != presses.down.end()) presses.down.erase(found);
}

}  // namespace

void note_presses(CommandPresses& presses, const platform::Event& event) {
    if (const auto* pointer = std::get_if<platform::PointerAction>(&event.action)) {
        if (works_button(pointer->type)) note(presses, {true, pointer->x_button}, presses_button(pointer->type));
    } else if (const auto* key = std::get_if<platform::KeyAction>(&event.action)) {
        if (!key->text) note(presses, {false, key->keycode}, key->down);
    }
}

void release_presses(xcb_connection_t* connection, CommandPresses& presses) {
    for (auto held = presses.down.rbegin(); held != presses.down.rend(); ++held) {
        if (held->is_button)
            release_button(connection, held->code);
        else
            send_key(connection, held->code, false);
    }
    presses.down.clear();
}

}  // namespace x11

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

EventRef create_key_event(EventSource*, uint16_t virtual_key, bool down) {
    // A virtual key with no PC key makes no event, as a failed creation does.
    xcb_keycode_t keycode = x11::keycode_for_virtual_key(virtual_key);
    if (keycode == 0) return nullptr;
    return EventRef(new Event{KeyAction{keycode, down, std::nullopt, 0, {}}, std::nullopt, 0});
}

bool is_key_name(const char* name) { return xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS) != XKB_KEY_NoSymbol; }

EventRef create_named_key_event(EventSource*, const char* name, bool down) {
    xkb_keysym_t keysym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
    if (keysym == XKB_KEY_NoSymbol) return nullptr;
    return EventRef(new Event{KeyAction{0, down, std::nullopt, keysym, {}}, std::nullopt, 0});
}

void set_unicode_string(Event& event, const char16_t* units, size_t count) {
    if (auto* key = std::get_if<KeyAction>(&event.action)) key->text.emplace(units, count);
}

void set_text_ahead(Event& event, const char16_t* units, size_t count) {
    if (auto* key = std::get_if<KeyAction>(&event.action)) key->ahead.assign(units, count);
}

void set_event_flags(Event& event, uint64_t mask) { event.flags = mask; }

void set_click_state(Event& event, int64_t click_state) { event.click_state = click_state; }

namespace {

bool posts_nothing(const Event& event) {
    const WheelAction* wheel = std::get_if<WheelAction>(&event.action);
    return wheel != nullptr && wheel->vertical == 0 && wheel->horizontal == 0;
}

PostFailure send_action(x11::Desktop& desktop, const PointerAction& action) {
    x11::send_pointer(desktop, action);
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
