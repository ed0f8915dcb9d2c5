// The keyboard on X: the keyboard that XTest key events go through, its
// keymap and the server's state of it, key presses and releases, and which
// key of the layout gives which keysym.
//
// Keys are looked up in this device's keymap, not in the core keymap: the core
// keymap follows whichever keyboard was used last, and the XTEST device may
// carry another one, so a lookup there can pick keys that type something else.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/linux/shared/xkb_keys.h"
#include "platform/x11/x11_xkb_protocol.h"

namespace x11 {

struct Desktop;

using platform::KeyboardState;
using platform::mod_mask;
using platform::state_for;
using platform::XkbContextRef;
using platform::XkbKeymapRef;
using platform::XkbStateRef;
using KeyChoice = platform::KeyChoice<xcb_keycode_t>;  // keycode 0: on a spare key
using KeyIndex = platform::KeyIndex<xcb_keycode_t>;

// One per connection; empty until the first key needs looking up.
struct XtestKeyboard {
    bool looked_up = false;
    int32_t device_id = -1;  // -1: the server has no usable XKB
    int32_t core_id = -1;    // its master, the core keyboard; -1 when it is the core keyboard itself
    uint8_t xkb_first_event = 0;
    XkbContextRef context;
    XkbKeymapRef keymap;  // dropped when the server reports a change
    // Our keymap changes of spare keys since the keymap notices were last read
    // (the sequences of their requests): their notices leave the keymap as it
    // is, since nothing that we look up in it (the keys of the layout, the
    // modifier keys) has changed.
    std::vector<uint16_t> spare_keys_changes;
    // A change that was not one of those came since the text typing last
    // looked at the spare keys on the server (which it clears).
    bool changed_by_others = false;
    // Counts the changes that the server told of, since the lookup, of what
    // the keys of the layout type: a keymap that others changed, or another
    // group in effect on the core keyboard, whose state clients decode our
    // keys with. A new connection goes on from its predecessor's count.
    uint64_t layout_generation = 0;

    int32_t state_device() const { return core_id >= 0 ? core_id : device_id; }
};

// Looks up the keyboard that XTest key events go through (the XTEST device of
// the core keyboard, or the core keyboard itself where XInput 2 is missing)
// on first need, and from then on listens for the server's notices of
// changes of its keymap and of the group in effect. False when the server
// has no XKB.
bool watch_xtest_keyboard(xcb_connection_t* connection, XtestKeyboard& keyboard);

// The keymap of that keyboard, loaded on first need and kept until the server
// says it changed. Null when the server has no XKB.
xkb_keymap* xtest_keymap(xcb_connection_t* connection, XtestKeyboard& keyboard);

// Forgets the keymap and counts a layout change when the event tells that the
// server changed the keymap, unless the change was one of spare_keys_changes;
// counts one when it tells of another group in effect.
void note_keyboard_event(XtestKeyboard& keyboard, const xcb_generic_event_t& event);

// After the connection's events have all been read: the notices of our
// changes were among them, since each came before the answer that confirmed
// its change, so those changes need not be known any longer.
void keyboard_events_read(XtestKeyboard& keyboard);

// The server's keyboard state as the core keyboard reports it: modifiers held
// down, latched and locked, and the group in effect. Zero everywhere when the
// server does not answer. What keys type right now is a keymap together with
// this state, as the clients that receive our key events decode them. The
// real modifiers come first in the keymaps that xkbcommon-x11 builds, so the
// server's masks carry over as they are (state_for). One round trip. The XKB extension must be set up on the connection (the
// XTEST keyboard's lookup does that).
KeyboardState query_keyboard_state(xcb_connection_t* connection);

// The keymap of the XTEST keyboard and the server's state, the one read after
// the other's notices: a keymap changed just before goes with the state of
// the same moment, not with the state after it. keymap is null when the
// server has no XKB.
struct KeyboardNow {
    xkb_keymap* keymap = nullptr;
    KeyboardState state;
};
KeyboardNow keyboard_now(Desktop& desktop);

// A key press or release as XTest input. Sent without flushing; the caller
// synchronises after its last event.
void send_key(xcb_connection_t* connection, xcb_keycode_t keycode, bool down);

// The lowest keycode whose first-level keysym in the first layout is keysym, or 0.
xcb_keycode_t keycode_of_keysym(xkb_keymap* keymap, xkb_keysym_t keysym);

// Which key of the layout gives which keysym in the server's present state, as
// a receiving client decodes it (locked Caps or Num Lock and the group
// included): first every key with no further modifier, then with Shift; the
// lowest keycode wins. Modifiers that the user holds count as they are, so a
// held Shift makes letters capitals and the small ones come from spare keys.
// Only keys that a virtual key names count: any other may be a spare key that
// another process binds and rebinds. What a press of a key for a keysym (typed
// text, a key named by its keysym) goes out on.
KeyIndex index_keys(xkb_keymap* keymap, const KeyboardState& server);

// What each virtual key types with no modifier in the group in effect, by the
// keymap of the keyboard that our key events go through; false without a display.
bool copy_keyboard_layout(morvik_keyboard_layout& layout);

// The count of layout changes (XtestKeyboard::layout_generation) once the
// notices of every change that the server made before the call have been
// read: one round trip.
uint64_t keyboard_layout_generation();

}  // namespace x11
