// The keysyms of a device's keys as the XKB protocol carries them: read, made
// for a spare key, and written back in one keymap change.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace x11 {

// One key's keysym map: four type indices, the group count, the width, the
// keysym count (16 bits), then the keysyms (32 bits each), in the byte order
// of this connection.
using KeySymMap = std::vector<uint8_t>;
inline constexpr size_t key_sym_map_header = 8;

uint16_t sym_count(const KeySymMap& map);
// Whether a client can get any keysym from the key.
bool types_nothing(const KeySymMap& map);

// The canonical ALPHABETIC type (index 2 in every XKB keymap): level 1 typed
// with neither Shift nor Lock, level 2 with one of them. It consumes both
// modifiers, so no client changes the letter case of what it types.
inline constexpr uint8_t alphabetic_type = 2;

// A type of the keymap that goes on where ALPHABETIC stops: levels 1 and 2 as
// there, levels 3 and 4 the same with one more modifier (the level-three
// shift), all of them consumed. Keymaps made from the usual rules have one,
// FOUR_LEVEL_ALPHABETIC.
struct FourLevelType {
    uint8_t index = 0;
    uint8_t level_three = 0;  // the real modifier that levels 3 and 4 need
};

// The map of a spare key: one group of type with one keysym per level.
KeySymMap spare_key_map(uint8_t type, const std::vector<xkb_keysym_t>& levels);

// The keysym maps of a run of keys of a device.
struct KeySymMaps {
    xcb_keycode_t min_key_code = 0;  // of the device: every change must name them
    xcb_keycode_t max_key_code = 0;
    xcb_keycode_t first = 0;
    std::vector<KeySymMap> maps;
    std::optional<FourLevelType> four_level;  // read with the maps when asked for

    xcb_keycode_t last() const { return static_cast<xcb_keycode_t>(first + maps.size() - 1); }
    bool holds(unsigned keycode) const { return keycode >= first && keycode < first + maps.size(); }
    KeySymMap& of(unsigned keycode) { return maps[keycode - first]; }
    const KeySymMap& of(unsigned keycode) const { return maps[keycode - first]; }
};

// Keys first..last of device, and with_types the keymap's four-level type if
// it has one; none when the server does not answer in full.
std::optional<KeySymMaps> get_key_sym_maps(xcb_connection_t* connection, int32_t device, xcb_keycode_t first,
                                           xcb_keycode_t last, bool with_types = false);

// One keymap change that writes keys first..last (held by maps) as maps holds
// them, sent without waiting for the server; the cookie of its request.
xcb_void_cookie_t send_key_sym_maps(xcb_connection_t* connection, int32_t device, const KeySymMaps& maps,
                                    xcb_keycode_t first, xcb_keycode_t last);

// The same, and its request's sequence number once the server has made it (the
// sequence of the keymap notices that it causes us). The answer comes after
// the server has handled the change, and so before any key that we send next.
std::optional<uint16_t> set_key_sym_maps(xcb_connection_t* connection, int32_t device, const KeySymMaps& maps,
                                         xcb_keycode_t first, xcb_keycode_t last);

}  // namespace x11
