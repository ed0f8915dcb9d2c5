// Text as key presses, whatever the keyboard layout: the characters that the
// layout lacks go out on spare keys (x11_spare_keys.h), which are put back at
// the first quiet moment while the process runs, and always before it ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_spare_key_claims.h"
#include "platform/x11/x11_spare_keys.h"

namespace x11 {

// How long a chunk waits for a spare key while other processes hold them all.
inline constexpr std::chrono::seconds spare_key_wait{5};

// What a key for a keysym goes out on in the server's present state: the keys
// of the layout, and how spare keys' levels are reached.
struct KeysNow {
    KeyIndex layout;
    SpareLevels levels;
};

// Asks the server for its keyboard state (one round trip); none when it has no
// XKB.
std::optional<KeysNow> keys_now(Desktop& desktop);

// Sends, in order, the presses and releases that type the characters of units
// into the focused window: a character that a key of the layout types in the
// present state, with no modifier or with Shift, goes out on that key (Shift
// held by the flag keys where it is needed); any other on a spare key bound to
// it. Characters that X has no keysym for (Unicode noncharacters) cannot be
// typed and are left out. The characters
// of ahead, which come next, get spare keys bound early where levels are free
// (in the pause after these when only they lack one), and keep those that
// they have. Returns why the characters from some point on
// could not be typed (those before it went out).
platform::PostFailure type_characters(Desktop& desktop, const std::u16string& units, const std::u16string& ahead);

// For a pause of the tool, such as the one after each piece of text: binds
// the characters ahead that the last piece left without a place, if it left
// any (see type_characters), so that the next piece needs no keymap change of
// its own and the client reads the last piece's keys meanwhile.
void bind_ahead_in_pause();

// Binds wanted (see bind_keysyms) with what the server has now, taking first
// the focused client's answers to our pings: a level whose last press it has
// handled is free again.
Binding bind_on_server(const SpareKeyboard& keyboard, SpareKeys& spare, const std::vector<xkb_keysym_t>& wanted,
                       size_t required, LevelMask levels, uint8_t level_three);

// After a binding that left nothing to send now: waits for a level to be
// free, until the focused client has handled our last key when nothing else
// frees one, else until the binding's time to try again, never past give_up.
// False, waiting for nothing, once give_up has come. Keys sent meanwhile
// must have been flushed.
bool wait_for_spare_level(Desktop& desktop, const Binding& binding, SteadyTime give_up);

// The keyboard of the desktop whose keymap the spare keys change.
SpareKeyboard spare_keyboard(Desktop& desktop);

// From any thread: the spare keys of the desktop connection are put back once
// due has passed without a newer press (a later press moves the time on).
void restore_spare_keys_when_quiet(SteadyTime due);

// For the end of the process, on the desktop under its lock: releases the
// spare keys held down (their binding goes with it), waits until the focused
// client has handled the last press (its answer to a ping, or for one that
// takes none the rebind guard), as that key may still be on its way to it,
// then puts the keymap back.
void restore_spare_keys_now(Desktop& desktop);

}  // namespace x11
