// The keyboard layout that the user configured: the keymap that the
// compositor gives its clients for the seat's keyboard, else the one that the
// XKB environment variables name; and, while our keyboard lives, the keymaps
// that the compositor announces, among them the layout that the user switches to.
#pragma once

#include <optional>
#include <string>

#include "platform/linux/shared/xkb_refs.h"
#include "platform/wayland/wayland_connection.h"

namespace wayland {

enum class KeymapSource { compositor, environment };

struct UserKeymap {
    platform::XkbKeymapRef keymap;
    KeymapSource source = KeymapSource::environment;
    std::string text;  // as the compositor sent it, or as xkbcommon writes the environment's
};

// The seat's keymap as a client of the compositor receives it, when the seat
// has a keyboard and that keymap is a keyboard's layout (below); otherwise
// compiled from XKB_DEFAULT_RULES, _MODEL, _LAYOUT, _VARIANT and _OPTIONS
// (xkbcommon's defaults for those unset). An empty keymap, with a French
// message in why, when neither can be had.
UserKeymap user_keymap(Connection& connection, xkb_context* context, std::string& why);

// The text of a keymap that the compositor sent (wl_keyboard.keymap); none
// when it is not one that xkbcommon reads. The descriptor is ours to close.
std::optional<std::string> keymap_text(uint32_t format, int32_t fd, uint32_t size);

// A keyboard's layout gives a symbol to every key of the letters' three rows,
// in its first group. The keymaps of tools that type through virtual
// keyboards of their own bind only the few keys that they type.
bool is_keyboard_layout(xkb_keymap* keymap);

// What the compositor announces to the seat's clients: the keymap of the
// seat's keyboard, each time it changes or another keyboard takes the seat.
// A keymap that the compositor puts on our keyboard in place of ours (the
// user switched layouts) comes this way, and when our next key makes ours the
// seat's keyboard again, the keymap that it carries: after a key, the keymap
// last announced is the one that the key was read with.
struct SeatKeymaps {
    Owned<wl_keyboard> keyboard;
    xkb_context* context = nullptr;
    std::string layout_text;  // the user's layout that our keymap holds (UserKeymap::text)
    // The keymap last announced is ours, or none came since we sent ours:
    // keys that go out now are read with ours.
    bool ours_in_place = true;
    // The latest keyboard's layout announced other than layout_text, since
    // ours last went out (no keymap: none).
    UserKeymap announced;
};

// Listens to what the compositor announces to the seat, which must have a keyboard.
void listen_to_seat_keymaps(Connection& connection, SeatKeymaps& keymaps);

}  // namespace wayland
