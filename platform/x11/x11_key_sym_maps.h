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

// The map of a spare key: one group of the canonical ALPHABETIC type (index 2
// in every XKB keymap), level 1 typed with neither Shift nor Lock and level 2
// with one of them. The type consumes both modifiers, so no client changes the
// letter case of what it types.
KeySymMap spare_key_map(xkb_keysym_t level1, xkb_keysym_t level2);

// The keysym maps of a run of keys of a device.
struct KeySymMaps {
    xcb_keycode_t min_key_code = 0;  // of the device: every change must name them
    xcb_keycode_t max_key_code = 0;
    xcb_keycode_t first = 0;
    std::vector<KeySymMap> maps;

    xcb_keycode_t last() const { return static_cast<xcb_keycode_t>(first + maps.size() - 1); }
    bool holds(unsigned keycode) const { return keycode >= first && keycode < first + maps.size(); }
    KeySymMap& of(unsigned keycode) { return maps[keycode - first]; }
    const KeySymMap& of(unsigned keycode) const { return maps[keycode - first]; }
};

// Keys first..last of device; none when the server does not answer in full.
std::optional<KeySymMaps> get_key_sym_maps(xcb_connection_t* connection, int32_t device, xcb_keycode_t first,
                                           xcb_keycode_t last);

// One keymap change that writes keys first..last (held by maps) as maps holds
// them; true once the server has made it. The answer comes after the server
// has handled the change, and so before any key that we send next.
bool set_key_sym_maps(xcb_connection_t* connection, int32_t device, const KeySymMaps& maps, xcb_keycode_t first,
                      xcb_keycode_t last);

}  // namespace x11
