// The keymap that our virtual keyboard carries: the user's layout, unchanged,
// plus keys of our own, each bound to one keysym that the layout lacks. Text
// off the layout goes out on those keys, so every client decodes it with the
// keymap it came with and key combinations keep following the user's layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/shared/xkb_keys.h"
#include "platform/linux/shared/xkb_refs.h"

namespace wayland {

using platform::XkbContextRef;
using platform::XkbKeymapRef;
using platform::XkbStateRef;

struct OwnKeymap {
    XkbKeymapRef user;                    // the user's keymap
    std::string user_text;                // as xkbcommon writes it, under our name (keymap_owner)
    std::vector<xkb_keycode_t> spare;     // keycodes the layout leaves empty, in the order we take them
    xkb_keycode_t first_beyond = 0;       // and those after the layout's last keycode
    std::vector<std::pair<xkb_keycode_t, xkb_keysym_t>> extras;  // bound so far
    std::string text;                     // the whole keymap, as sent to the compositor
    XkbKeymapRef keymap;                  // compiled from text
};

// The user's keymap with no extra key yet. Empty keymap when it cannot be compiled.
OwnKeymap own_keymap(xkb_context* context, xkb_keymap* user);

// Whose keymap a keymap's text is. Ours carry the process's own name in their
// keycodes section, which xkbcommon keeps when it compiles a keymap and
// writes it again: the copy that the compositor gives its clients tells itself.
enum class KeymapOwner { this_process, another_process_of_ours, other };
KeymapOwner keymap_owner(std::string_view text);

// Binds a key to each keysym of wanted that no extra key has yet. When the
// keymap would pass its limit of extra keys it starts again with those of
// wanted only. False when the new keymap does not compile; then nothing changed.
bool add_extra_keys(xkb_context* context, OwnKeymap& own, const std::vector<xkb_keysym_t>& wanted);

// How many extra keys a keymap carries at most: past it, binding starts again.
inline constexpr size_t extra_key_limit = 512;

using KeyChoice = platform::KeyChoice<xkb_keycode_t>;  // keycode 0: no key gives the keysym
using KeyIndex = platform::KeyIndex<xkb_keycode_t>;

// Which key gives which keysym in the first group, with the modifiers in
// locked locked: first with no other modifier, then with Shift; the lowest
// keycode wins.
KeyIndex index_keys(xkb_keymap* keymap, xkb_mod_mask_t locked);

}  // namespace wayland
