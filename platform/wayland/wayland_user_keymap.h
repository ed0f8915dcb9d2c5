// The keyboard layout that the user configured: the keymap that the
// compositor gives its clients for the seat's keyboard, else the one that the
// XKB environment variables name.
#pragma once

#include <string>

#include "platform/wayland/wayland_connection.h"
#include "platform/xkb_refs.h"

namespace wayland {

enum class KeymapSource { compositor, environment };

struct UserKeymap {
    platform::XkbKeymapRef keymap;
    KeymapSource source = KeymapSource::environment;
};

// The seat's keymap as a client of the compositor receives it, when the seat
// has a keyboard; otherwise compiled from XKB_DEFAULT_RULES, _MODEL, _LAYOUT,
// _VARIANT and _OPTIONS (xkbcommon's defaults for those unset). An empty
// keymap, with a French message in why, when neither can be had.
UserKeymap user_keymap(Connection& connection, xkb_context* context, std::string& why);

}  // namespace wayland
