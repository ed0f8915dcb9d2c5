#include "platform/gnome/gnome_events.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/linux/shared/command_events.h"
#include "platform/linux/shared/flag_keys.h"
#include "platform/linux/shared/mouse_buttons.h"
#include "platform/linux/shared/pc_key_codes.h"
#include "platform/linux/shared/unicode_units.h"
#include "platform/linux/shared/wheel_notches.h"
#include "platform/gnome/gnome_desktop.h"
#include "platform/gnome/gnome_text.h"
#include "platform/messages.h"

namespace gnome {

namespace {

using platform::MouseEventType;
using platform::PostFailure;

// The buttons by their index (platform/linux/shared/mouse_buttons.h).
constexpr std::array<uint32_t, platform::mouse_button_count> buttons{button_left, button_right, button_middle,
                                                                      button_back, button_forward};

// xkbcommon numbers keys as the evdev code + 8.
constexpr uint32_t evdev_offset = 8;

uint32_t flag_key(const platform::FlagKey& key) {
    return platform::keycode_for_virtual_key(key.virtual_key) - evdev_offset;
}

// Whether the process holds it: the compositor refuses the release of a key
// or button that the session did not press (one that went up with the
// process that pressed it).
bool held(const Desktop& desktop, const Press& press) {
    auto in = [&](const std::vector<Press>& presses) {
        return std::find(presses.begin(), presses.end(), press) != presses.end();
    };
    return in(desktop.command_presses) || in(desktop.kept_presses);
}

void note(Desktop& desktop, Press press, bool down) {
    auto found = std::find(desktop.command_presses.begin(), desktop.command_presses.end(), press);
    if (down && found == desktop.command_presses.end()) desktop.command_presses.push_back(press);
    if (!down && found != desktop.command_presses.end()) desktop.command_presses.erase(found);
    // A release of what an earlier command held is not this command's to let go of.
    if (!down) std::erase(desktop.kept_presses, press);
}

PostFailure release(RemoteSession& session, const Press& press) {
    switch (press.kind) {
        case Press::Kind::button: return session.press_button(press.code, false);
        case Press::Kind::key: return session.press_keycode(press.code, false);
        case Press::Kind::keysym: return session.press_keysym(press.code, false);
    }
    return std::nullopt;
}

// The modifier keys of the flags held down, those no longer wanted let go
// of in the order they went down (Shift, Control, Alt, Super), as the other
// desktops do.
PostFailure hold_flags(Desktop& desktop, uint64_t mask) {
    std::vector<uint32_t> wanted;
    for (const platform::FlagKey& key : platform::flag_keys)
        if ((mask & key.flag) != 0) wanted.push_back(flag_key(key));
    for (uint32_t held : desktop.flag_keys)
        if (std::find(wanted.begin(), wanted.end(), held) == wanted.end())
            if (PostFailure failure = desktop.session->press_keycode(held, false)) return failure;
    std::erase_if(desktop.flag_keys, [&](uint32_t held) {
        return std::find(wanted.begin(), wanted.end(), held) == wanted.end();
    });
    for (uint32_t key : wanted) {
        if (std::find(desktop.flag_keys.begin(), desktop.flag_keys.end(), key) != desktop.flag_keys.end()) continue;
        if (PostFailure failure = desktop.session->press_keycode(key, true)) return failure;
        desktop.flag_keys.push_back(key);
    }
    return std::nullopt;
}

PostFailure move_to(Desktop& desktop, platform::Point at) {
    std::string why;
    std::optional<wayland::MainOutput> main = main_monitor(desktop, why);
    if (!main) return why;
    if (PostFailure failure = desktop.session->move_pointer(at.x - main->area.x, at.y - main->area.y)) return failure;
    desktop.last_position = at;
    return std::nullopt;
}

PostFailure post_mouse(Desktop& desktop, const morvik_event& event, uint64_t flags) {
    auto type = static_cast<MouseEventType>(event.mouse_type);
    platform::Point at{event.x, event.y};
    std::optional<uint32_t> button;
    if (platform::works_button(type)) {
        std::optional<size_t> index = platform::button_index(type, event.button);
        if (!index) return std::nullopt;
        button = buttons[*index];
    }
    if (PostFailure failure = hold_flags(desktop, flags)) return failure;
    // A button goes where the event says: the pointer moves there first
    // unless this process put it there already.
    const std::optional<platform::Point>& last = desktop.last_position;
    if (!button || !last || last->x != at.x || last->y != at.y)
        if (PostFailure failure = move_to(desktop, at)) return failure;
    if (!button) return std::nullopt;
    bool down = platform::presses_button(type);
    Press press{Press::Kind::button, *button};
    if (!down && !held(desktop, press)) return std::nullopt;
    note(desktop, press, down);
    return desktop.session->press_button(*button, down);
}

PostFailure post_scroll(Desktop& desktop, const morvik_event& event, uint64_t flags) {
    if (event.vertical == 0 && event.horizontal == 0) return std::nullopt;
    if (PostFailure failure = hold_flags(desktop, flags)) return failure;
    for (auto [axis, units] : {std::pair{WheelAxis::vertical, event.vertical}, {WheelAxis::horizontal, event.horizontal}})
        if (int32_t steps = platform::notches(units); steps != 0)
            if (PostFailure failure = desktop.session->turn_wheel(axis, steps)) return failure;
    return std::nullopt;
}

// The layout the core looked at may be gone: the compositor's news is read first.
PostFailure follow(Desktop& desktop) {
    std::string why;
    if (!wayland::dispatch_arrived(*desktop.connection, why)) return why;
    return std::nullopt;
}

PostFailure post_key(Desktop& desktop, const morvik_event& event, uint64_t flags) {
    bool named = static_cast<platform::EventKind>(event.kind) == platform::EventKind::named_key;
    if (PostFailure failure = follow(desktop)) return failure;
    if (event.has_text) {
        // The text is typed by the press; the release adds nothing.
        if (event.down == 0) return std::nullopt;
        if (PostFailure failure = hold_flags(desktop, flags)) return failure;
        return type_text(desktop, platform::code_points_of({event.text.data, event.text.size}),
                         platform::code_points_of({event.ahead.data, event.ahead.size}));
    }
    bool down = event.down != 0;
    if (named) {
        xkb_keysym_t keysym = xkb_keysym_from_name(event.key_name, XKB_KEYSYM_NO_FLAGS);
        if (keysym == XKB_KEY_NoSymbol) return std::nullopt;
        // The compositor would drop it without a word.
        if (down && !layout_has(desktop.layout, keysym))
            return messages::format(messages::gnome_key_not_on_layout, event.key_name);
        if (PostFailure failure = hold_flags(desktop, flags)) return failure;
        Press press{Press::Kind::keysym, keysym};
        if (!down && !held(desktop, press)) return std::nullopt;
        note(desktop, press, down);
        return desktop.session->press_keysym(keysym, down);
    }
    uint32_t keycode = platform::keycode_for_virtual_key(event.virtual_key);
    // A key that the desktop has none of is not posted.
    if (keycode == 0) return std::nullopt;
    uint32_t key = keycode - evdev_offset;
    // A flag whose modifier key is the key itself (a modifier-only
    // combination) is left to the key, which goes down once, as a key.
    for (const platform::FlagKey& flag : platform::flag_keys)
        if (flag_key(flag) == key) flags &= ~flag.flag;
    if (PostFailure failure = hold_flags(desktop, flags)) return failure;
    Press press{Press::Kind::key, key};
    if (!down && !held(desktop, press)) return std::nullopt;
    note(desktop, press, down);
    return desktop.session->press_keycode(key, down);
}

// Lets go of what presses holds, the last pressed first.
PostFailure let_go_of(Desktop& desktop, std::vector<Press>& presses) {
    PostFailure failure;
    for (auto held = presses.rbegin(); held != presses.rend() && !failure; ++held)
        failure = release(*desktop.session, *held);
    presses.clear();
    return failure;
}

// Once the command's own presses are kept: its flags let go of and the
// user's clipboard put back.
void end_command(Desktop& desktop) {
    (void)hold_flags(desktop, 0);
    put_back_clipboard(desktop);
    // The compositor hands input on from a thread of its own: a round
    // trip through its main loop lets what it has from us reach the
    // clients before the command's reply.
    std::string why;
    (void)wayland::round_trip(*desktop.connection, why);
}

// The command's own presses first, then its flags, so that a button let go
// of still shows the modifiers that it was pressed with.
PostFailure let_go_of_command_input(Desktop& desktop) {
    PostFailure failure = let_go_of(desktop, desktop.command_presses);
    if (!failure) failure = hold_flags(desktop, 0);
    put_back_clipboard(desktop);
    return failure;
}

}  // namespace

bool is_key_name(const char* name) { return xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS) != XKB_KEY_NoSymbol; }

PostFailure post_event(const morvik_event& event) {
    return platform::post_event<Desktop, with_desktop, post_mouse, post_scroll, post_key>(event);
}

void finish_command_events() { platform::finish_command_events<Desktop, with_desktop, end_command>(); }

void abandon_command_events() {
    platform::abandon_command_events<Desktop, with_desktop, let_go_of_command_input>();
}

void prepare_exit() {
    close_desktop([](Desktop& desktop) {
        if (let_go_of_command_input(desktop)) return;
        (void)let_go_of(desktop, desktop.kept_presses);
    });
}

}  // namespace gnome
