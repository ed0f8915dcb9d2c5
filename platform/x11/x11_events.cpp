// The event services on X: events become XTest input on the desktop connection.
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <variant>

#include "platform/clock.h"
#include "platform/linux/shared/pc_key_codes.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_event.h"
#include "platform/x11/x11_exit_clean_up.h"
#include "platform/x11/x11_key_presses.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_modifier_keys.h"
#include "platform/x11/x11_pointer.h"
#include "platform/x11/x11_selections.h"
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

void note_presses(CommandPresses& presses, const Input& input) {
    if (const auto* pointer = std::get_if<PointerAction>(&input.action)) {
        if (platform::works_button(pointer->type))
            note(presses, {true, pointer->x_button}, platform::presses_button(pointer->type));
    } else if (const auto* key = std::get_if<KeyAction>(&input.action)) {
        if (!key->text) note(presses, {false, key->keycode}, key->down);
    }
}

void send_releases(xcb_connection_t* connection, const std::vector<PressedInput>& held) {
    for (auto input = held.rbegin(); input != held.rend(); ++input) {
        if (input->is_button)
            release_button(connection, input->code);
        else
            send_key(connection, input->code, false);
    }
}

void release_presses(xcb_connection_t* connection, CommandPresses& presses) {
    send_releases(connection, presses.down);
    presses.down.clear();
}

// XTest needs no source object: the source stands for "the display opens
// and offers XTEST", and posting goes through the desktop connection, which
// reconnects on its own.
bool open_event_source() {
    bool usable = false;
    with_desktop([&](Desktop& desktop) { usable = desktop.has_xtest; });
    return usable;
}

bool is_key_name(const char* name) { return xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS) != XKB_KEY_NoSymbol; }

namespace {

std::optional<KeyAction> key_action(const morvik_event& event) {
    KeyAction key{0, event.down != 0, std::nullopt, 0, std::u16string(event.ahead.data, event.ahead.size)};
    if (event.has_text) key.text.emplace(event.text.data, event.text.size);
    if (static_cast<platform::EventKind>(event.kind) == platform::EventKind::named_key) {
        // The key is whichever gives the keysym when the event goes out.
        key.keysym = xkb_keysym_from_name(event.key_name, XKB_KEYSYM_NO_FLAGS);
        if (key.keysym == XKB_KEY_NoSymbol) return std::nullopt;
        return key;
    }
    key.keycode = platform::keycode_for_virtual_key(event.virtual_key);
    if (key.keycode == 0) return std::nullopt;
    return key;
}

}  // namespace

std::optional<Input> x_input(const morvik_event& event) {
    Input input;
    if (event.has_flags) input.flags = event.flags;
    switch (static_cast<platform::EventKind>(event.kind)) {
        case platform::EventKind::mouse: {
            auto type = static_cast<MouseEventType>(event.mouse_type);
            std::optional<uint8_t> x_button = x_button_for(type, event.button);
            if (!x_button) return std::nullopt;
            input.action = PointerAction{type, {event.x, event.y}, *x_button};
            return input;
        }
        case platform::EventKind::scroll:
            input.action = WheelAction{event.vertical, event.horizontal};
            return input;
        case platform::EventKind::key:
        case platform::EventKind::named_key: {
            std::optional<KeyAction> key = key_action(event);
            if (!key) return std::nullopt;
            input.action = std::move(*key);
            return input;
        }
    }
    return std::nullopt;
}

namespace {

bool posts_nothing(const Input& input) {
    const WheelAction* wheel = std::get_if<WheelAction>(&input.action);
    return wheel != nullptr && wheel->vertical == 0 && wheel->horizontal == 0;
}

platform::PostFailure send_action(Desktop& desktop, const PointerAction& action) {
    send_pointer(desktop, action);
    return std::nullopt;
}

platform::PostFailure send_action(Desktop& desktop, const WheelAction& action) {
    send_wheel(desktop.connection(), action);
    return std::nullopt;
}

platform::PostFailure send_action(Desktop& desktop, const KeyAction& action) {
    return send_key_action(desktop, action.keycode, action.down, action.text, action.ahead);
}

// The key that the event itself presses or releases, 0 for none.
xcb_keycode_t key_of(const Input& input) {
    const KeyAction* key = std::get_if<KeyAction>(&input.action);
    return key != nullptr && !key->text ? key->keycode : 0;
}

// Everything that the end of the process would let go of now, in the order
// that send_releases takes: keys held on spare keys (their binding goes), the
// modifier keys of the flags, and the command's own presses, let go of first
// so that a button still shows the modifiers that it was pressed with.
std::vector<PressedInput> held_for_exit(const Desktop& desktop) {
    std::vector<PressedInput> held;
    for (const SpareKey& key : desktop.spare_keys.keys)
        if (key.any_level_held()) held.push_back({false, key.keycode});
    for (xcb_keycode_t keycode : desktop.flag_keys.held)
        if (keycode != 0) held.push_back({false, keycode});
    held.insert(held.end(), desktop.command_presses.down.begin(), desktop.command_presses.down.end());
    return held;
}

// See note_held_for_exit.
void note_held(const Desktop& desktop, bool confirmed) {
    note_held_for_exit(desktop.connection(), held_for_exit(desktop), confirmed);
}

}  // namespace

platform::PostFailure post_event(const morvik_event& event) {
    std::optional<Input> input = x_input(event);
    if (!input || posts_nothing(*input)) return std::nullopt;
    platform::PostFailure failure;
    bool reached = with_desktop([&](Desktop& desktop) {
        if (!desktop.has_xtest) {
            failure = error_text(X11Error::xtest_missing);
            return;
        }
        // The wheel turns where the pointer is, which must be on our screen.
        if (std::holds_alternative<WheelAction>(input->action) && !pointer_on_our_screen(desktop)) {
            failure = error_text(X11Error::pointer_on_another_screen);
            return;
        }
        // An event whose flags were never set asks for no modifier either.
        uint64_t asked = input->flags.value_or(0);
        auto* key = std::get_if<KeyAction>(&input->action);
        if (key != nullptr && key->keysym != 0) {
            KeyChoice found;
            failure = keysym_key(desktop, key->keysym, key->down, (asked & platform::flag_shift) != 0, found);
            if (failure || found.keycode == 0) return;
            key->keycode = found.keycode;
            if (found.shift) asked |= platform::flag_shift;
        }
        uint64_t flags =
            flags_to_hold(desktop.connection(), desktop.keyboard, desktop.flag_keys, asked, key_of(*input));
        hold_flag_keys(desktop.connection(), desktop.keyboard, desktop.flag_keys, flags);
        failure = std::visit([&](const auto& action) { return send_action(desktop, action); }, input->action);
        // Under the same lock as the sending: whoever takes the desktop next
        // (the end of the process, on another thread) sees what is down.
        note_presses(desktop.command_presses, *input);
        note_held(desktop, false);
        // On the server, and so in posting order, before the caller goes on;
        // a server that went away meanwhile did not get it.
        round_trip(desktop.connection());
        if (xcb_connection_has_error(desktop.connection()) != 0)
            failure = error_text(X11Error::connection_lost);
        else
            note_held(desktop, true);
    });
    if (!reached) return error_text(X11Error::connection_lost);
    return failure;
}

namespace {

// The command's own presses first, so that a button let go of still shows the
// modifiers that it was pressed with.
void let_go_of_command_input(Desktop& desktop) {
    if (desktop.command_presses.down.empty() && !desktop.flag_keys.any_held()) return;
    for (const PressedInput& held : desktop.command_presses.down) {
        if (!held.is_button) note_let_go(desktop.spare_keys, held.code);
    }
    release_presses(desktop.connection(), desktop.command_presses);
    release_flag_keys(desktop.connection(), desktop.flag_keys);
    round_trip(desktop.connection());
    note_held(desktop, true);
}

// How long the end of the process gives its usual clean-up, which waits for
// the server: the wait for the desktop (at most a second, see close_desktop)
// and a little more. And how long sending what is owed may take then: only a
// full socket makes it wait.
constexpr std::chrono::milliseconds clean_up_wait{1200};
constexpr std::chrono::milliseconds debts_wait{300};

}  // namespace

void finish_command_events() {
    with_desktop([](Desktop& desktop) {
        // Held on purpose from now on: no longer the end's to let go of.
        desktop.command_presses.down.clear();
        let_go_of_command_input(desktop);
        note_held(desktop, true);
    });
}

void abandon_command_events() { with_desktop(let_go_of_command_input); }

void prepare_exit() {
    // What the process put on a selection stays there after it.
    hand_over_selections();
    auto clean_up = [] {
        bool done = false;
        close_desktop([&](Desktop& desktop) {
            let_go_of_command_input(desktop);
            restore_spare_keys_now(desktop);
            done = true;
        });
        return done;
    };
    // With nothing to let go of or put back, the clean-up sends nothing and
    // waits for no server: no thread to bound it (a one-shot move ends as
    // soon as it did).
    if (!exit_debts_owed()) {
        clean_up();
        return;
    }
    bool cleaned_up = platform::finished_within(clean_up_wait, clean_up);
    // The server did not answer in time, or a thread that waits for it holds
    // the desktop: what is owed goes out without waiting for it.
    if (!cleaned_up) platform::finished_within(debts_wait, pay_exit_debts_without_waiting);
}

}  // namespace x11
