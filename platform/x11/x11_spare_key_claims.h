// Spare keys shared by every process on one display.
//
// A process that binds spare keys or waits for some is a user: it holds one of
// a fixed set of selections, owned by a window of its connection, which the
// server itself gives up when that connection ends, however the process ended.
// Each key it holds has a record on the root window (below) naming its user.
// A record whose user nobody holds is a leftover of a process that died
// holding the key. All of it is read and written under a server grab, so no
// two processes see or take the same free key, and no keymap change is made on
// a map that another change has made stale in between.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/x11/x11_key_sym_maps.h"

namespace x11 {

// What the processes that bind spare keys leave on the root window of their
// display: for every key that one of them holds, the map it found there and
// the map it wrote. A process that dies holding keys cannot put them back;
// these records let the next one do it: a key whose map is still one that its
// record names gets its original map again.
//
// The records travel as 32-bit items, which the server hands to every client
// in its own byte order, so processes on machines of either byte order read
// each other's records alike.
struct SpareKeyRecord {
    xcb_keycode_t keycode = 0;
    uint8_t user = 0;     // the holder's claim, which tells whether it still runs
    uint16_t device = 0;  // the keyboard whose keymap was changed
    KeySymMap original;
    KeySymMap bound;     // written by the last change of the key
    KeySymMap replaced;  // what that change replaced: the key has either while it runs

    bool operator==(const SpareKeyRecord&) const = default;
};

std::vector<uint32_t> encode_records(const std::vector<SpareKeyRecord>& records);

// The records that items hold in full; whatever follows the first one that
// does not parse (written by something else, or cut off) is left out.
std::vector<SpareKeyRecord> decode_records(const uint32_t* items, size_t count);

inline constexpr size_t spare_key_users = 32;

// Where spare keys are bound: the keyboard whose keymap changes, with its
// keycodes, and the root window that holds the records. The core keyboard
// that clients read has the keymap of whichever of its keyboards was used
// last, and takes our keyboard's at our first key event after another one's.
struct SpareKeyboard {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    int32_t device = -1;
    int32_t core = -1;  // the core keyboard above device, if device is not that one
    xcb_keycode_t first = 0;
    xcb_keycode_t last = 0;
    // Where every keymap change made here is noted (the sequence of its
    // request), for whoever reads the keyboard's notices: they tell of no
    // change of the layout.
    std::vector<uint16_t>* own_changes = nullptr;
};

// This connection's names and its place among the users. One per connection.
struct SpareKeyClaims {
    xcb_window_t owner = XCB_NONE;  // owns our user selection; never mapped
    xcb_atom_t records = XCB_NONE;
    std::array<xcb_atom_t, spare_key_users> users{};
    int user = -1;  // the user selection we hold, -1 for none
};

// The display's spare keys, as read under the grab.
struct SharedSpareKeys {
    KeySymMaps maps;                          // every key of the keyboard, and its four-level type
    std::vector<SpareKeyRecord> others;       // held by other users that still run
    std::vector<SpareKeyRecord> mine;         // naming our user
    std::vector<SpareKeyRecord> leftovers;    // of users that are gone, on this keyboard
    unsigned users = 0;                       // holding or waiting, us included once we are one

    // Whether another user that still runs holds the key.
    bool held_by_others(unsigned keycode) const;
    // Gives the key of record its original map back, unless someone else has
    // changed it since (a new layout): then it stays as it is.
    void put_back(const SpareKeyRecord& record);
    // Sets the map of a key, noting the change if it is one.
    void write(unsigned keycode, KeySymMap map);

    std::optional<std::pair<xcb_keycode_t, xcb_keycode_t>> changed;  // the keys written
};

// What a decision under the grab leaves behind: every key we hold afterwards
// (keycode, original and bound; the rest is filled in), and whether we stop
// being a user.
struct SpareKeyChange {
    std::vector<SpareKeyRecord> ours;
    bool leave = false;
};

struct SharedOutcome {
    bool done = false;  // the server answered, and made the change
    // A key that types nothing, pressed to bring the device's keymap to the
    // core keyboard, and ours from now on; 0 when the core keyboard had it.
    xcb_keycode_t pressed = 0;
    KeySymMap pressed_map;
};

// Grabs the server, reads the spare keys of keyboard (becoming a user first
// when there is room), lets decide edit the maps (with write and put_back),
// and writes the records and the edited maps in an order that leaves a
// consistent state on the server after any of its requests: records of new
// keys before their binding, records of given-back keys after. When the core
// keyboard has another keyboard's keymap for our keys, it is made to take the
// device's in the same grab, so that clients know of our keys before their
// first press, which would otherwise bring the keymap to them only with that
// press. Not done when the server does not answer or refuses the change.
SharedOutcome change_shared_spare_keys(const SpareKeyboard& keyboard, SpareKeyClaims& claims,
                                       const std::function<SpareKeyChange(SharedSpareKeys&)>& decide);

}  // namespace x11
