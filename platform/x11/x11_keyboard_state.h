// What keys type right now: a keymap together with the server's modifiers
// and group, as the clients that receive our key events decode them.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace x11 {

struct XkbStateDeleter {
    void operator()(xkb_state* state) const noexcept { xkb_state_unref(state); }
};
using XkbStateRef = std::unique_ptr<xkb_state, XkbStateDeleter>;

// The server's keyboard state as the core keyboard reports it: modifiers held
// down, latched and locked, and the group in effect. Zero everywhere when the
// server does not answer.
struct KeyboardState {
    xkb_mod_mask_t depressed = 0;
    xkb_mod_mask_t latched = 0;
    xkb_mod_mask_t locked = 0;
    xkb_layout_index_t base_group = 0;
    xkb_layout_index_t latched_group = 0;
    xkb_layout_index_t locked_group = 0;
};

// One round trip. The XKB extension must be set up on the connection (the
// XTEST keyboard's lookup does that).
KeyboardState query_keyboard_state(xcb_connection_t* connection);

// A state of keymap with those modifiers and groups in effect; null when
// xkbcommon has no memory for it. The real modifiers come first in the keymaps
// that xkbcommon-x11 builds, so the server's masks carry over as they are.
XkbStateRef state_for(xkb_keymap* keymap, const KeyboardState& server);

}  // namespace x11
