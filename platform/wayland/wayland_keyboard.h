// The virtual keyboard: it carries our keymap (the user's layout plus keys of
// our own) from its creation on, so the first key of the process arrives, and
// holds modifiers as real modifier state: the modifier keys go down and up,
// and the compositor is told the state that they make. When the user switches
// layouts, the compositor puts a keymap of its own on our keyboard: a keymap
// of ours with the new layout goes back before the next key
// (follow_user_layout). A key that goes down (press_key, press_keysym, the
// keys of flags) fails with messages::layout_changed when the
// compositor had put another keymap on ours before the key came, since it was
// read with that one; it goes with our modifier state, group included: the
// compositor tells a group that the user switched to only to the focused
// client, so our keys stay on the first group, which our index is of.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_keymap.h"
#include "platform/wayland/wayland_user_keymap.h"

namespace wayland {

struct KeyboardDevice {
    XkbContextRef context;
    OwnKeymap keymap;
    KeymapSource layout_source = KeymapSource::environment;
    XkbStateRef state;  // what our key presses made, as the clients decode them
    KeyIndex index;
    xkb_mod_mask_t index_locked = 0;
    Owned<zwp_virtual_keyboard_v1> device;
    std::vector<xkb_keycode_t> pressed;    // keys down as keys in their own right
    std::vector<xkb_keycode_t> flag_keys;  // modifier keys down for event flags
    struct KeysymDown {
        xkb_keysym_t keysym;
        xkb_keycode_t keycode;
        xkb_keycode_t shift;  // the Shift key pressed for its level, else 0
    };
    std::vector<KeysymDown> keysyms_down;  // keys pressed for a keysym
    uint32_t sent_modifiers[4] = {0, 0, 0, 0};  // depressed, latched, locked, group
    SeatKeymaps seat;               // what the compositor announces, from our first keymap on
    uint64_t layouts_followed = 0;  // how many layouts of the user's ours took after the first
};
using KeyboardRef = std::unique_ptr<KeyboardDevice>;

// Creates the virtual keyboard with the user's layout (wayland_user_keymap.h)
// and waits until the compositor has its keymap, on a connection made with
// the seat and virtual_keyboard among the protocols it needs. Null, with a
// French message in why, when the compositor refuses.
KeyboardRef open_keyboard(Connection& connection, std::string& why);

// Puts our keymap back on the keyboard where the compositor may have put
// another (follow_user_layout), after a look at what it announced: every
// change that it made before the call is seen.
platform::PostFailure look_at_user_layout(Connection& connection, KeyboardDevice& keyboard);

// Our keymap back on the keyboard, before any key, when the compositor
// announced another since ours went out: with the layout that it announced
// last when that was a keyboard's layout other than ours (layouts_followed
// counts it; keys of our own that it lacks are kept), else ours as it was.
// What has been announced is what the round trips so far brought.
platform::PostFailure follow_user_layout(Connection& connection, KeyboardDevice& keyboard);

// The index of the keymap under the modifiers now locked, made again when they changed.
const KeyIndex& current_index(KeyboardDevice& keyboard);

// A key in its own right (keydown, keyup, a key of a combination), by its
// keycode in our keymap (the evdev code + 8). The compositor has handled it
// when this returns without a failure.
platform::PostFailure press_key(Connection& connection, KeyboardDevice& keyboard, xkb_keycode_t keycode, bool down);

// The modifiers of an event's flags (Shift, Control, Option as Alt, Command
// as Super) held as real state: the keys of those wanted go down, those no
// longer wanted up, each followed by the state it makes; nothing is sent
// (and no round trip made) when they are held as asked already.
platform::PostFailure hold_flags(Connection& connection, KeyboardDevice& keyboard, uint64_t mask);

// Lets go of every key still down: the flag keys, keys pressed as keys, keys
// held for a keysym; the state is then empty. For the end of a command cut
// short and of the process.
platform::PostFailure release_everything(Connection& connection, KeyboardDevice& keyboard);

// The keysym of an X11 keysym name ("Return", "eacute", "U20AC"), as xkbcommon
// reads it, case counting; XKB_KEY_NoSymbol when it names none.
xkb_keysym_t keysym_from_name(const char* name);

// The key that gives keysym: a key of the layout (with Shift where its level
// needs it), else a key of our own bound to it, the keymap sent again first.
// keycode 0, with a French message in why, when no keymap can hold it.
KeyChoice key_for_keysym(Connection& connection, KeyboardDevice& keyboard, xkb_keysym_t keysym, std::string& why);

// Binds keys of our own to every keysym of wanted that no key gives, in one
// new keymap sent to the compositor (nothing is sent when all have a key);
// that keymap also binds those of also (keysyms wanted soon) that no key gives.
platform::PostFailure make_keys_for(Connection& connection, KeyboardDevice& keyboard,
                                    const std::vector<xkb_keysym_t>& wanted,
                                    const std::vector<xkb_keysym_t>& also = {});

// A key that the keysym named: down, the key that gives it, Shift pressed
// before it where its level needs Shift and none is down; up, the key that
// went down for it (and that Shift after it), else the layout's.
platform::PostFailure press_keysym(Connection& connection, KeyboardDevice& keyboard, xkb_keysym_t keysym, bool down);

// What the key types with no modifier held, in the first group.
std::u32string key_characters(const KeyboardDevice& keyboard, xkb_keycode_t keycode);

}  // namespace wayland
