// What the processes that bind spare keys leave on the root window of their
// display: for every key that one of them holds, the map it found there and
// the map it wrote. A process that dies holding keys cannot put them back;
// these records let the next one do it: a key whose map is still one that its
// record names gets its original map again.
//
// The records travel as 32-bit items, which the server hands to every client
// in its own byte order, so processes on machines of either byte order read
// each other's records alike.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/x11/x11_key_sym_maps.h"

namespace x11 {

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

}  // namespace x11
