/*
 * Takes a snapshot of the server's modifiers and groups and replays it into an xkbcommon state,
 * which can then tell what the keys of a keymap type at that moment. The two steps meet only in
 * KeyboardState, so a caller may change the snapshot in between: copy_keyboard_layout passes on
 * the three groups and leaves the modifiers out, to get what keys type unmodified. Nothing is kept
 * here between calls, and a state that was built earlier does not follow later changes on the
 * server.
 */
#include "platform/x11/x11_keyboard_state.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_xkb_protocol.h"

namespace x11 {

// Asks for the core keyboard whichever device the keymap was loaded from, because the receiving
// clients decode keys with the core keyboard's state. The request is sent and its answer awaited
// in one go, so the call blocks; take one snapshot and reuse it for a batch of keys rather than
// asking for each key.
KeyboardState query_keyboard_state(xcb_connection_t* connection) {
    // With nullptr for the error, XCB drops the details: an error from the server and a broken
    // connection both come back as a null reply.
    Reply<xcb_xkb_get_state_reply_t> reply(
        xcb_xkb_get_state_reply(connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    // The empty result reads the same as a keyboard with nothing held or locked in its first
    // group, so callers carry on with that and cannot tell that the query failed. Otherwise the
    // values below are given by position and must follow the order of KeyboardState's fields. A
    // negative group survives the cast through unsigned wrap-around: a base group of -1 becomes
    // 4294967295, and added to a locked group of 1 it gives group 0 again.
    if (!reply) return {};
    // Group numbers on the wire are signed; xkbcommon wraps any value into the
    // key's groups itself.
    return {reply->baseMods,
            reply->latchedMods,
            reply->lockedMods,
            static_cast<xkb_layout_index_t>(reply->baseGroup),
            static_cast<xkb_layout_index_t>(reply->latchedGroup),
            reply->lockedGroup};
}

// Builds a new state on each call, so the result belongs to the caller and later changes to it
// touch no other state. The keymap must not be null: xtest_keymap can return null, and its callers
// have to test for that first, as copy_keyboard_layout does. The masks are taken bit for bit,
// which is right only for a keymap that numbers the real modifiers as the server does.
XkbStateRef state_for(xkb_keymap* keymap, const KeyboardState& server) {
    // The state holds its own reference to the keymap, so it stays usable after the keyboard drops
    // its keymap on a change notice.
    XkbStateRef state(xkb_state_new(keymap));
    // Sets all six parts in one step, held, latched and locked apart, and xkbcommon works out the
    // effective modifiers and group from them. For example, three zero masks with groups 0, 0 and
    // 1 select the second layout with no modifier, for keys that have one.
    if (state)
        xkb_state_update_mask(state.get(), server.depressed, server.latched, server.locked, server.base_group,
                              server.latched_group, server.locked_group);
    // Empty when xkbcommon could not create the state, so callers must test it before they look up
    // a key.
    return state;
}

}  // namespace x11
