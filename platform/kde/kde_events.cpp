#include "platform/kde/kde_events.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/kde/kde_desktop.h"
#include "platform/kde/kde_fake_input.h"
#include "platform/kde/kde_keys.h"
#include "platform/linux/shared/command_events.h"
#include "platform/linux/shared/flag_keys.h"
#include "platform/linux/shared/mouse_buttons.h"
#include "platform/linux/shared/pc_key_codes.h"
#include "platform/linux/shared/unicode_units.h"

namespace kde {

namespace {

using platform::MouseEventType;
using platform::PostFailure;

// The core counts the wheel in pixel units, a notch being this many.
constexpr double units_per_notch = 80;

PostFailure post_mouse(Desktop& desktop, const morvik_event& event, uint64_t flags) {
    auto type = static_cast<MouseEventType>(event.mouse_type);
    std::optional<uint32_t> button;
    if (platform::works_button(type)) {
        std::optional<size_t> index = platform::button_index(type, event.button);
        if (!index) return std::nullopt;
        button = button_codes[*index];
    }
    if (PostFailure failure = hold_flags(desktop, flags)) return failure;
    // A button goes where the event says: the pointer moves there first
    // unless this process put it there already.
    platform::Point at{std::round(event.x), std::round(event.y)};
    const std::optional<platform::Point>& last = desktop.last_position;
    if (!button || !last || last->x != at.x || last->y != at.y)
        if (PostFailure failure = move_pointer(desktop, at)) return failure;
    if (!button) return std::nullopt;
    bool down = platform::presses_button(type);
    Press press{true, *button};
    auto same = [&](const Press& held) { return held.is_button && held.code == press.code; };
    if (down && std::find_if(desktop.command_presses.begin(), desktop.command_presses.end(), same) ==
                    desktop.command_presses.end())
        desktop.command_presses.push_back(press);
    if (!down) {
        std::erase_if(desktop.command_presses, same);
        std::erase_if(desktop.kept_presses, same);
    }
    return press_button(desktop, *button, down);
}

// Notches of the core's pixel units, at least one for any turn: the core says
// up and left where the protocol counts down and right.
int32_t notches(int32_t units) {
    if (units == 0) return 0;
    long steps = std::lround(-units / units_per_notch);
    return steps != 0 ? static_cast<int32_t>(steps) : (units > 0 ? -1 : 1);
}

PostFailure post_scroll(Desktop& desktop, const morvik_event& event, uint64_t flags) {
    if (event.vertical == 0 && event.horizontal == 0) return std::nullopt;
    if (PostFailure failure = hold_flags(desktop, flags)) return failure;
    if (PostFailure failure = turn_wheel(desktop, true, notches(event.vertical))) return failure;
    return turn_wheel(desktop, false, notches(event.horizontal));
}

PostFailure post_key(Desktop& desktop, const morvik_event& event, uint64_t flags) {
    bool named = static_cast<platform::EventKind>(event.kind) == platform::EventKind::named_key;
    xkb_keysym_t keysym =
        named ? xkb_keysym_from_name(event.key_name, XKB_KEYSYM_NO_FLAGS) : static_cast<xkb_keysym_t>(XKB_KEY_NoSymbol);
    uint32_t keycode = named ? 0 : platform::keycode_for_virtual_key(event.virtual_key);
    if (!event.has_text && keysym == XKB_KEY_NoSymbol && keycode == 0) return std::nullopt;
    // What kwin announced by now (a layout the user switched to) is what keys are looked up in.
    std::string why;
    if (!follow_layout(desktop, why)) return why;
    if (event.has_text) {
        // The text is typed by the press; the release adds nothing.
        if (event.down == 0) return std::nullopt;
        if (PostFailure failure = hold_flags(desktop, flags)) return failure;
        return type_text(desktop, platform::code_points_of(std::u16string_view(event.text.data, event.text.size)));
    }
    // A flag whose modifier key is the key itself (a modifier-only
    // combination) is left to the key, which goes down once, as a key.
    if (keycode != 0) {
        for (const platform::FlagKey& key : platform::flag_keys)
            if (platform::keycode_for_virtual_key(key.virtual_key) == keycode) flags &= ~key.flag;
    }
    if (PostFailure failure = hold_flags(desktop, flags)) return failure;
    if (named) return press_keysym(desktop, keysym, event.down != 0);
    return press_code(desktop, keycode - 8, event.down != 0);
}

void let_go_of_flags(Desktop& desktop) { (void)hold_flags(desktop, 0); }

// The command's own presses first, then its flags, so that a button let go
// of still shows the modifiers that it was pressed with.
PostFailure let_go_of_command_input(Desktop& desktop) {
    PostFailure failure = let_go_of(desktop, desktop.command_presses);
    if (!failure) failure = hold_flags(desktop, 0);
    return failure;
}

}  // namespace

bool open_event_source() {
    bool usable = false;
    with_desktop([&](Desktop& desktop) {
        usable = wayland::missing_protocols(*desktop.connection, input_protocols).empty();
    });
    return usable;
}

bool is_key_name(const char* name) { return xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS) != XKB_KEY_NoSymbol; }

PostFailure post_event(const morvik_event& event) {
    return platform::post_event<Desktop, with_desktop, post_mouse, post_scroll, post_key>(event);
}

void finish_command_events() { platform::finish_command_events<Desktop, with_desktop, let_go_of_flags>(); }

void abandon_command_events() {
    platform::abandon_command_events<Desktop, with_desktop, let_go_of_command_input>();
}

// kwin keeps what a gone fake device held down: what the process still holds
// goes up here, as real releases.
void prepare_exit() {
    close_desktop([](Desktop& desktop) {
        if (let_go_of_command_input(desktop)) return;
        (void)let_go_of(desktop, desktop.kept_presses);
    });
}

}  // namespace kde
