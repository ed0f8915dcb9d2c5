// The keymap that kwin gives its clients for the seat's keyboard: kwin reads
// the keys of fake input with it, so each key of a combination and each
// character typed goes out as a key of this layout. A wl_keyboard of ours
// receives it at once and again each time the user's layout changes. Of a
// keymap of several layouts (groups), keys are looked up in the one in use,
// which kwin tells on the session bus (kde_layout_group.h): it tells it over
// Wayland only to the focused client.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/shared/xkb_keys.h"
#include "platform/linux/shared/xkb_refs.h"
#include "platform/wayland/wayland_connection.h"

namespace kde {

using KeyChoice = platform::KeyChoice<uint32_t>;  // an xkb keycode (evdev + 8)

struct CompositorKeymap {
    platform::XkbContextRef context;
    wayland::Owned<wl_keyboard> keyboard;
    platform::XkbKeymapRef keymap;  // null until kwin sent one that compiles
    platform::KeyIndex<uint32_t> index;  // of the group in use
    xkb_layout_index_t group = 0;        // the group in use, as last told
    uint64_t generation = 0;  // bumped with each keymap received and each change of group
};

// Asks for the seat's keyboard and waits for its keymap; false, with a French
// message in why, when kwin sends none that xkbcommon reads.
bool listen_to_keymap(wayland::Connection& connection, CompositorKeymap& keymap, std::string& why);

// Keys are looked up in that group from now on (the first, if the keymap has
// no such group).
void use_group(CompositorKeymap& keymap, xkb_layout_index_t group);

// How many groups the keymap has; 0 before kwin sent one.
xkb_layout_index_t group_count(const CompositorKeymap& keymap);

// The key that gives keysym in the group in use, with Shift or without; keycode 0 for none.
KeyChoice key_for(const CompositorKeymap& keymap, xkb_keysym_t keysym);

// What the key types with no modifier held, in the group in use.
std::u32string key_characters(const CompositorKeymap& keymap, xkb_keycode_t keycode);

}  // namespace kde
