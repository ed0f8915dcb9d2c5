// The keyboard that XTest key events go through, and its keymap.
//
// Keys are looked up in this device's keymap, not in the core keymap: the core
// keymap follows whichever keyboard was used last, and the XTEST device may
// carry another one, so a lookup there can pick keys that type something else.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace x11 {

struct XkbContextDeleter {
    void operator()(xkb_context* context) const noexcept { xkb_context_unref(context); }
};
struct XkbKeymapDeleter {
    void operator()(xkb_keymap* keymap) const noexcept { xkb_keymap_unref(keymap); }
};
using XkbContextRef = std::unique_ptr<xkb_context, XkbContextDeleter>;
using XkbKeymapRef = std::unique_ptr<xkb_keymap, XkbKeymapDeleter>;

// One per connection; empty until the first key needs looking up.
struct XtestKeyboard {
    bool looked_up = false;
    int32_t device_id = -1;  // -1: the server has no usable XKB
    int32_t core_id = -1;    // its master, the core keyboard; -1 when it is the core keyboard itself
    uint8_t xkb_first_event = 0;
    XkbContextRef context;
    XkbKeymapRef keymap;  // dropped when the server reports a change
    // Our last change of spare keys (the sequence of its request): its notices
    // leave the keymap as it is, since nothing that we look up in it (the keys
    // of the layout, the modifier keys) has changed.
    std::optional<uint16_t> spare_keys_change;
    // A change that was not that one came since the text typing last looked
    // at the spare keys on the server (which it clears).
    bool changed_by_others = false;
};

// The keymap of the keyboard that XTest key events go through (the XTEST
// device of the core keyboard, or the core keyboard itself where XInput 2 is
// missing), loaded on first need and kept until the server says it changed.
// Null when the server has no XKB.
xkb_keymap* xtest_keymap(xcb_connection_t* connection, XtestKeyboard& keyboard);

// Forgets the keymap when the event tells that the server changed it, unless
// the change was our last one of spare keys.
void note_keyboard_event(XtestKeyboard& keyboard, const xcb_generic_event_t& event);

}  // namespace x11
