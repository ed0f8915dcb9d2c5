#include "platform/wayland/wayland_events.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/linux/shared/command_events.h"
#include "platform/linux/shared/mouse_buttons.h"
#include "platform/linux/shared/pc_key_codes.h"
#include "platform/linux/shared/unicode_units.h"
#include "platform/linux/shared/wheel_notches.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/wayland/wayland_flag_keys.h"
#include "platform/wayland/wayland_selections.h"
#include "platform/wayland/wayland_text.h"

namespace wayland {

namespace {

using platform::MouseEventType;
using platform::PostFailure;

// The buttons by their index (platform/linux/shared/mouse_buttons.h).
constexpr std::array<Button, platform::mouse_button_count> buttons{Button::left, Button::right, Button::middle,
                                                                    Button::back, Button::forward};

void note(Desktop& desktop, CommandPress press, bool down) {
    auto same = [&](const CommandPress& held) { return held.is_button == press.is_button && held.code == press.code; };
    auto found = std::find_if(desktop.command_presses.begin(), desktop.command_presses.end(), same);
    if (down && found == desktop.command_presses.end()) desktop.command_presses.push_back(press);
    if (!down && found != desktop.command_presses.end()) desktop.command_presses.erase(found);
    // A release of what an earlier command held is not this command's to let go of.
    if (!down) std::erase_if(desktop.kept_presses, same);
}

// The modifiers of the flags held as real state. With no flag wanted and no
// keyboard yet, nothing is made: a pointer command needs no keyboard.
PostFailure hold(Desktop& desktop, uint64_t mask) {
    if (mask == 0 && !desktop.keyboard) return std::nullopt;
    std::string why;
    KeyboardDevice* device = keyboard(desktop, why);
    if (device == nullptr) return why;
    return hold_flags(*desktop.connection, *device, mask);
}

PostFailure post_mouse(Desktop& desktop, const morvik_event& event, uint64_t flags) {
    auto type = static_cast<MouseEventType>(event.mouse_type);
    platform::Point at{event.x, event.y};
    std::optional<Button> button;
    if (platform::works_button(type)) {
        std::optional<size_t> index = platform::button_index(type, event.button);
        if (!index) return std::nullopt;
        button = buttons[*index];
    }
    if (PostFailure failure = hold(desktop, flags)) return failure;
    Connection& connection = *desktop.connection;
    // A button goes where the event says: the pointer moves there first
    // unless this process put it there already.
    const std::optional<platform::Point>& last = desktop.pointer.last_position;
    if (!button || !last || last->x != at.x || last->y != at.y)
        if (PostFailure failure = move_pointer(connection, desktop.places, desktop.pointer, at)) return failure;
    if (!button) return std::nullopt;
    bool down = platform::presses_button(type);
    note(desktop, {true, static_cast<uint32_t>(*button)}, down);
    return press_button(connection, desktop.places, desktop.pointer, *button, down);
}

PostFailure post_scroll(Desktop& desktop, const morvik_event& event, uint64_t flags) {
    if (event.vertical == 0 && event.horizontal == 0) return std::nullopt;
    if (PostFailure failure = hold(desktop, flags)) return failure;
    Connection& connection = *desktop.connection;
    if (PostFailure failure = turn_wheel(connection, desktop.places, desktop.pointer, WheelAxis::vertical,
                                         platform::notches(event.vertical)))
        return failure;
    return turn_wheel(connection, desktop.places, desktop.pointer, WheelAxis::horizontal, platform::notches(event.horizontal));
}

// A lone surrogate stays as it is, for type_text to refuse.
std::u32string code_points(const morvik_units& units) {
    return platform::code_points_of(std::u16string_view(units.data, units.size));
}

PostFailure post_key(Desktop& desktop, const morvik_event& event, uint64_t flags) {
    bool named = static_cast<platform::EventKind>(event.kind) == platform::EventKind::named_key;
    xkb_keysym_t keysym = named ? keysym_from_name(event.key_name) : XKB_KEY_NoSymbol;
    xkb_keycode_t keycode = named ? 0 : platform::keycode_for_virtual_key(event.virtual_key);
    // A key that the desktop has none of is not posted.
    if (!event.has_text && keysym == XKB_KEY_NoSymbol && keycode == 0) return std::nullopt;
    std::string why;
    KeyboardDevice* device = keyboard(desktop, why);
    if (device == nullptr) return why;
    Connection& connection = *desktop.connection;
    // Text and keysyms are looked up on the layout as the compositor has it
    // now; a key of the layout was found by the core, which looked at the
    // layout just before (keyboard_layout_generation), so that its layout is
    // the one we hold.
    bool looks_up = event.down != 0 && (event.has_text || named);
    if (PostFailure failure =
            looks_up ? look_at_user_layout(connection, *device) : follow_user_layout(connection, *device))
        return failure;
    if (event.has_text) {
        // The text is typed by the press; the release adds nothing.
        if (event.down == 0) return std::nullopt;
        std::u32string text = code_points(event.text);
        if (PostFailure failure = hold_flags(connection, *device, flags)) return failure;
        return type_text(connection, *device, text, code_points(event.ahead));
    }
    // A flag whose modifier key is the key itself (a modifier-only
    // combination) is left to the key, which goes down once, as a key.
    if (keycode != 0) flags &= ~flags_of_keycode(current_index(*device), keycode);
    if (PostFailure failure = hold_flags(connection, *device, flags)) return failure;
    if (named) return press_keysym(connection, *device, keysym, event.down != 0);
    note(desktop, {false, keycode}, event.down != 0);
    return press_key(connection, *device, keycode, event.down != 0);
}

// Lets go of what presses holds, the last pressed first.
PostFailure let_go_of(Desktop& desktop, std::vector<CommandPress>& presses) {
    PostFailure failure;
    for (auto held = presses.rbegin(); held != presses.rend() && !failure; ++held) {
        if (held->is_button)
            failure = press_button(*desktop.connection, desktop.places, desktop.pointer, static_cast<Button>(held->code),
                                   false);
        else if (desktop.keyboard)
            failure = press_key(*desktop.connection, *desktop.keyboard, held->code, false);
    }
    presses.clear();
    return failure;
}

void let_go_of_flags(Desktop& desktop) {
    if (desktop.keyboard) (void)hold_flags(*desktop.connection, *desktop.keyboard, 0);
}

// The command's own presses first, then its flags, so that a button let go
// of still shows the modifiers that it was pressed with.
PostFailure let_go_of_command_input(Desktop& desktop) {
    PostFailure failure = let_go_of(desktop, desktop.command_presses);
    if (!failure && desktop.keyboard) failure = hold_flags(*desktop.connection, *desktop.keyboard, 0);
    return failure;
}

}  // namespace

bool open_event_source() {
    bool usable = false;
    with_desktop([&](Desktop& desktop) { usable = missing_protocols(*desktop.connection, input_protocols).empty(); });
    return usable;
}

bool is_key_name(const char* name) { return keysym_from_name(name) != XKB_KEY_NoSymbol; }

PostFailure post_event(const morvik_event& event) {
    return platform::post_event<Desktop, with_desktop, post_mouse, post_scroll, post_key>(event);
}

void finish_command_events() { platform::finish_command_events<Desktop, with_desktop, let_go_of_flags>(); }

void abandon_command_events() {
    platform::abandon_command_events<Desktop, with_desktop, let_go_of_command_input>();
}

// The compositor lets a gone virtual keyboard's keys go up but tells the
// clients of no new modifiers, and keeps a gone virtual pointer's buttons
// down: what the process still holds goes up here, as real releases.
void prepare_exit() {
    // What the process put on a selection stays there after it.
    hand_over_selections();
    close_desktop([](Desktop& desktop) {
        if (let_go_of_command_input(desktop)) return;
        if (let_go_of(desktop, desktop.kept_presses)) return;
        if (desktop.keyboard) (void)release_everything(*desktop.connection, *desktop.keyboard);
    });
}

}  // namespace wayland
