// Spare keys: keycodes that type nothing, bound for a while to characters that
// the keymap lacks, shared with the other processes of the display (see
// x11_spare_key_claims.h).
//
// Every keymap change makes each client reload its keymap, and some clients
// (a browser under load) go on decoding with the old map for a while, or
// decode a key that they read late with a map newer than the key. So a
// chunk's missing characters are bound in one change, made on the server
// before its keys go out; a key bound in a change is pressed only once clients
// have had the time to apply it; keys stay bound from one chunk to the next (a
// repeated character costs no change); a level is rebound only once the
// focused client has handled its last press (it says so, see
// x11_client_ping.h, or that press is old enough); and the keymap is put back
// once, after the typing has been quiet for a while. Each key has four levels
// where the keymap has a type for them (two, the second with Shift, where it
// has not), so it holds four characters, and a keymap change binds as many.
// Characters of the text still to come are bound ahead, in the change of an
// earlier piece, so that their binding has settled when their turn comes, and
// the levels that they are bound to are kept for them.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/x11_client_ping.h"
#include "platform/x11/x11_key_sym_maps.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_spare_key_claims.h"

namespace x11 {

// A client has applied a keymap change by this time after it was made. A
// browser with every core busy decoded the first key after a change with the
// old map up to 7.7 ms after it, never from 10 ms on (nor did a text entry or
// a terminal).
inline constexpr std::chrono::milliseconds binding_settle{20};
// A client that keeps up has decoded a key event by this time after it was
// sent: the same browser read a key with the next binding of its key when that
// came up to 16.6 ms later, never from 20 ms on. For clients that take no
// pings.
inline constexpr std::chrono::milliseconds rebind_guard{40};
// How long typing that needs no keymap change may go without a look at the
// display's spare keys: others that wait for one get theirs this much later.
inline constexpr std::chrono::milliseconds spare_keys_look_interval{100};
// How long the keymap stays changed after the last press of a spare key.
inline constexpr std::chrono::milliseconds restore_delay{150};
static_assert(restore_delay >= rebind_guard, "putting a key back rebinds it");

inline constexpr unsigned spare_levels = 4;
// Levels of spare keys that a press can reach now: bit i for level i + 1.
using LevelMask = unsigned;

// How the levels of spare keys are reached in the present state. Levels 1 and
// 2 as ALPHABETIC gives them: level 2 with Shift or Lock, but not both. A
// Shift that the user holds (or a keymap without one) leaves a single one of
// them, and the flag keys alone. Levels 3 and 4 are the same with the
// level-three shift, which we hold for them (a key that types
// ISO_Level3_Shift, AltGr on many layouts); only while nobody else holds or
// locks that modifier and the keymap has a key for it.
struct SpareLevels {
    LevelMask reachable = 0;
    bool lock = false;
    bool shift_free = false;            // ours to press or not
    uint8_t level_three = 0;            // its real modifier; 0: levels 3 and 4 are out of reach
    xcb_keycode_t level_three_key = 0;  // the key that gives it

    bool shift_for(unsigned level) const { return shift_free && ((level & 1) == 1) != lock; }
    bool level_three_for(unsigned level) const { return (level & 2) != 0; }
};

SpareLevels spare_levels_in(xkb_keymap* keymap, const KeyboardState& server);

struct SpareLevel {
    xkb_keysym_t keysym = XKB_KEY_NoSymbol;  // NoSymbol: free
    SteadyTime usable_from{};                // clients have applied its binding
    SteadyTime last_pressed{};
    bool held = false;  // pressed for a key named by its keysym, not released yet: kept bound
};

struct SpareKey {
    xcb_keycode_t keycode = 0;
    std::array<SpareLevel, spare_levels> levels;
    KeySymMap original;  // as found, to put back
    KeySymMap written;   // as we wrote it last

    // As it is to be written, four levels of four_level or else two of
    // ALPHABETIC: a free level types what a bound one does.
    KeySymMap map(const FourLevelType* four_level) const;
    // Whether a level is held down (see SpareLevel::held).
    bool any_level_held() const;
};

struct SparePlace {
    xcb_keycode_t keycode = 0;  // 0: none
    unsigned level = 0;
    SteadyTime usable_from{};
};

// One per connection.
struct SpareKeys {
    std::vector<SpareKey> keys;  // held by this process, each with a level bound
    SpareKeyClaims claims;
    ClientPing client;
    SteadyTime last_press{};
    SteadyTime restore_due{};  // meaningful while keys are held
    SteadyTime looked_at{};    // the last binding that read the display's spare keys
    std::vector<xkb_keysym_t> bound_in_pause;  // characters ahead, to bind in the next pause
    bool last_press_unheard = false;  // the last press reached no client (see keys_reach_a_client)

    // Whether anything is to be put back or given up.
    bool any_held() const { return !keys.empty() || claims.user >= 0; }
    // Whether a level is held down (see SpareLevel::held): nothing is put back meanwhile.
    bool any_level_down() const;
    // Where keysym is bound on a level of levels; keycode 0 when nowhere.
    SparePlace place_of(xkb_keysym_t keysym, LevelMask levels) const;
};

struct Binding {
    size_t bound = 0;        // wanted[0, bound) have a place now
    LevelMask levels = 0;    // where they are: those of the levels asked for that the keymap has
    SteadyTime retry_at{};   // when nothing was bound: the time to try again (never: once the client has answered)
    bool impossible = false; // no spare key on the display, or the server refused the change
};

// Gives the keysyms of wanted (distinct, in typing order) places on levels of
// spare keys, in at most one keymap change made on the server before it
// returns: the first required ones, as many of them from the start as can be
// had now, and after them as many of the rest (wanted ahead) as free levels
// allow, never waiting for those. Levels 3 and 4 are used only where the
// keymap's four-level type takes level_three (0: never). Places
// already bound stay; others are taken first from free levels and free keys
// (as many keys as this process's share of the display's spare keys allows),
// then from levels of ours pressed longest ago. Nothing is bound while levels
// of ours would free up soon enough to bind all at once, nor on a level whose
// last press the client may still not have handled. Keys held beyond the share
// while other processes wait are given back. Leftovers of dead processes are
// put back on the way.
Binding bind_keysyms(const SpareKeyboard& keyboard, SpareKeys& spare, const std::vector<xkb_keysym_t>& wanted,
                     size_t required, LevelMask levels, uint8_t level_three);

// Records that keycode is no longer held down: its held levels count as
// pressed now. Returns whether any level was held.
bool let_go_of_levels(SpareKeys& spare, xcb_keycode_t keycode, SteadyTime now);

// Sends the release of every key with a level held down, without flushing,
// and records the releases.
void release_held_levels(xcb_connection_t* connection, SpareKeys& spare);

// Records a press: its level is not rebound too soon after, and the keymap is
// put back only restore_delay after the last one. It counts as one that a
// client may have read.
void note_pressed(SpareKeys& spare, const SparePlace& place, SteadyTime now);

// Puts every key we hold back as it was found, in one keymap change, leaving
// out any that someone else changed meanwhile, and stops being a user of
// spare keys and listening for ping answers.
void restore_spare_keys(const SpareKeyboard& keyboard, SpareKeys& spare);

}  // namespace x11
