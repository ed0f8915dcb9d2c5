// Spare keys: keycodes that type nothing, bound for a while to characters that
// the keymap lacks.
//
// Every keymap change makes each client reload its keymap, and a client that
// reloads after a second change decodes the keys sent before it with the wrong
// map. So a chunk's missing characters are bound in one change, made on the
// server before its keys go out; keys stay bound from one chunk to the next
// (a repeated character costs no change); a key is rebound only once its last
// press is old enough to have been decoded; and the keymap is put back once,
// after the typing has been quiet for a while.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace x11 {

using SteadyTime = std::chrono::steady_clock::time_point;

// A receiving client has decoded a key event by this time after it was sent.
inline constexpr std::chrono::milliseconds rebind_guard{20};
// How long the keymap stays changed after the last press of a bound key.
inline constexpr std::chrono::milliseconds restore_delay{150};

struct SpareKey {
    xcb_keycode_t keycode = 0;
    xkb_keysym_t bound = XKB_KEY_NoSymbol;  // what it types now; NoSymbol: free
    std::vector<uint8_t> original;          // its keysym map as found, to put back
    SteadyTime last_pressed{};
};

// One per connection.
struct SpareKeys {
    std::vector<SpareKey> keys;  // looked for while nothing is bound, kept while anything is
    SteadyTime restore_due{};    // meaningful while anything is bound

    bool any_bound() const;
    // The key bound to keysym, or 0.
    xcb_keycode_t key_of(xkb_keysym_t keysym) const;
    bool is_spare(xcb_keycode_t keycode) const;
};

// Looks for the spare keys of keymap: keycodes with no keysym at all that no
// virtual key names. Does nothing while keys are bound.
void find_spare_keys(xkb_keymap* keymap, SpareKeys& spare);

// Makes every keysym of needed (distinct) type on some spare key, in at most one
// keymap change of device, and returns once the server has made it. Keys bound
// already stay as they are; others are taken free first, then least recently
// pressed. At most as many keysyms as there are spare keys. False when no change
// could be made (no spare keys, or the server refused); nothing changed then.
bool bind_keysyms(xcb_connection_t* connection, int32_t device, SpareKeys& spare,
                  const std::vector<xkb_keysym_t>& needed);

// Records a press of a spare key: it is not rebound too soon after, and the
// keymap is put back only restore_delay after the last one.
void note_pressed(SpareKeys& spare, xcb_keycode_t keycode, SteadyTime now);

// Puts every bound key back as it was found, in one keymap change, leaving out
// any that someone else changed meanwhile; afterwards nothing is bound.
void restore_spare_keys(xcb_connection_t* connection, int32_t device, SpareKeys& spare);

}  // namespace x11
