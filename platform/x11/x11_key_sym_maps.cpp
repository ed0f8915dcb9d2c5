#include "platform/x11/x11_key_sym_maps.h"

#include <cstring>
#include <optional>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_keyboard.h"

namespace x11 {

namespace {

uint16_t sym_count_at(const uint8_t* map) {
    uint16_t count = 0;
    std::memcpy(&count, map + 6, sizeof count);
    return count;
}

// The key types of a keymap as the XKB protocol carries them: a head, the
// map entries, and the preserved modifiers of each entry if it has any.
constexpr size_t type_head_size = 8;
constexpr size_t type_entry_size = 8;
constexpr size_t preserve_entry_size = 4;

constexpr uint8_t shift_mod = 1;
constexpr uint8_t lock_mod = 2;

// Whether a type of mods_mask Shift + Lock + one more real modifier M, of four
// levels, gives (M: two levels up) + (Shift or Lock but not both: one up)
// for every combination of the three, and consumes them all.
std::optional<uint8_t> four_level_modifier(const uint8_t* type, size_t entries_size) {
    uint8_t mask = type[0];
    uint8_t other = static_cast<uint8_t>(mask & ~(shift_mod | lock_mod));
    if ((mask & (shift_mod | lock_mod)) != (shift_mod | lock_mod) || other == 0 || (other & (other - 1)) != 0 ||
        (other & 0x04) != 0 || type[4] != 4 || entries_size < size_t{type[5]} * type_entry_size)
        return std::nullopt;
    for (unsigned combination = 0; combination < 8; ++combination) {
        bool shift = (combination & 1) != 0;
        bool lock = (combination & 2) != 0;
        bool third = (combination & 4) != 0;
        uint8_t mods = static_cast<uint8_t>((shift ? shift_mod : 0) | (lock ? lock_mod : 0) | (third ? other : 0));
        unsigned level = 0;
        for (size_t e = 0; e < type[5]; ++e) {
            const uint8_t* entry = type + type_head_size + e * type_entry_size;
            if (entry[0] != 0 && entry[1] == mods) level = entry[2];
        }
        if (level != (third ? 2u : 0u) + (shift != lock ? 1u : 0u)) return std::nullopt;
    }
    if (type[6] != 0) {  // preserved modifiers would reach the client unconsumed
        const uint8_t* preserve = type + type_head_size + size_t{type[5]} * type_entry_size;
        for (size_t e = 0; e < type[5]; ++e)
            if (preserve[e * preserve_entry_size] != 0) return std::nullopt;
    }
    return other;
}

// Reads the types at data (size bytes), moving at past them.
std::optional<FourLevelType> find_four_level_type(const uint8_t* data, size_t size, unsigned count, size_t& at,
                                                  bool& whole) {
    std::optional<FourLevelType> found;
    whole = false;
    for (unsigned t = 0; t < count; ++t) {
        if (size - at < type_head_size) return found;
        const uint8_t* type = data + at;
        size_t length = type_head_size + size_t{type[5]} * (type_entry_size + (type[6] != 0 ? preserve_entry_size : 0));
        if (size - at < length) return found;
        if (!found) {
            if (std::optional<uint8_t> modifier = four_level_modifier(type, length - type_head_size))
                found = FourLevelType{static_cast<uint8_t>(t), *modifier};
        }
        at += length;
    }
    whole = true;
    return found;
}

}  // namespace

uint16_t sym_count(const KeySymMap& map) { return map.size() < key_sym_map_header ? 0 : sym_count_at(map.data()); }

bool types_nothing(const KeySymMap& map) {
    for (size_t at = key_sym_map_header; at + sizeof(xkb_keysym_t) <= map.size(); at += sizeof(xkb_keysym_t)) {
        xkb_keysym_t keysym = 0;
        std::memcpy(&keysym, map.data() + at, sizeof keysym);
        if (keysym != XKB_KEY_NoSymbol) return false;
    }
    return true;
}

KeySymMap spare_key_map(uint8_t type, const std::vector<xkb_keysym_t>& levels) {
    KeySymMap map(key_sym_map_header + levels.size() * sizeof(xkb_keysym_t));
    map[0] = type;  // of group 1
    map[4] = 1;     // one group
    map[5] = static_cast<uint8_t>(levels.size());  // width
    auto count = static_cast<uint16_t>(levels.size());
    std::memcpy(map.data() + 6, &count, sizeof count);
    std::memcpy(map.data() + key_sym_map_header, levels.data(), levels.size() * sizeof(xkb_keysym_t));
    return map;
}

std::optional<KeySymMaps> get_key_sym_maps(xcb_connection_t* connection, int32_t device, xcb_keycode_t first,
                                           xcb_keycode_t last, bool with_types) {
    auto count = static_cast<uint8_t>(last - first + 1);
    uint16_t full = with_types ? XCB_XKB_MAP_PART_KEY_TYPES : 0;
    uint16_t present = full | XCB_XKB_MAP_PART_KEY_SYMS;
    Reply<xcb_xkb_get_map_reply_t> reply(xcb_xkb_get_map_reply(
        connection,
        xcb_xkb_get_map(connection, static_cast<xcb_xkb_device_spec_t>(device), full, XCB_XKB_MAP_PART_KEY_SYMS, 0,
                        0, first, count, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
        nullptr));
    if (!reply || reply->present != present || reply->firstKeySym != first || reply->nKeySyms != count)
        return std::nullopt;
    const auto* data = reinterpret_cast<const uint8_t*>(reply.get() + 1);
    size_t size = 32 + size_t{4} * reply->length - sizeof(xcb_xkb_get_map_reply_t);
    KeySymMaps result{reply->minKeyCode, reply->maxKeyCode, first, {}, std::nullopt};
    size_t at = 0;
    if (with_types) {
        bool whole = false;
        result.four_level = find_four_level_type(data, size, reply->nTypes, at, whole);
        if (!whole) return std::nullopt;
    }
    for (unsigned k = 0; k < count; ++k) {
        if (size - at < key_sym_map_header) return std::nullopt;
        size_t length = key_sym_map_header + size_t{4} * sym_count_at(data + at);
        if (size - at < length) return std::nullopt;
        result.maps.emplace_back(data + at, data + at + length);
        at += length;
    }
    return result;
}

xcb_void_cookie_t send_key_sym_maps(xcb_connection_t* connection, int32_t device, const KeySymMaps& maps,
                                    xcb_keycode_t first, xcb_keycode_t last) {
    std::vector<uint8_t> values;
    uint16_t total_syms = 0;
    for (unsigned keycode = first; keycode <= last; ++keycode) {
        const KeySymMap& map = maps.of(keycode);
        values.insert(values.end(), map.begin(), map.end());
        total_syms = static_cast<uint16_t>(total_syms + sym_count(map));
    }
    return xcb_xkb_set_map_checked(connection, static_cast<xcb_xkb_device_spec_t>(device), XCB_XKB_MAP_PART_KEY_SYMS,
                                   0, maps.min_key_code, maps.max_key_code, 0, 0, first,
                                   static_cast<uint8_t>(last - first + 1), total_syms, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, values.data());
}

std::optional<uint16_t> set_key_sym_maps(xcb_connection_t* connection, int32_t device, const KeySymMaps& maps,
                                         xcb_keycode_t first, xcb_keycode_t last) {
    xcb_void_cookie_t cookie = send_key_sym_maps(connection, device, maps, first, last);
    Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    if (error != nullptr || xcb_connection_has_error(connection) != 0) return std::nullopt;
    return static_cast<uint16_t>(cookie.sequence);
}

}  // namespace x11
