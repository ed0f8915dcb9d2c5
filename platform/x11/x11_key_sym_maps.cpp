#include "platform/x11/x11_key_sym_maps.h"

#include <cstring>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_xkb_protocol.h"

namespace x11 {

namespace {

uint16_t sym_count_at(const uint8_t* map) {
    uint16_t count = 0;
    std::memcpy(&count, map + 6, sizeof count);
    return count;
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

KeySymMap spare_key_map(xkb_keysym_t level1, xkb_keysym_t level2) {
    KeySymMap map(key_sym_map_header + 2 * sizeof(xkb_keysym_t));
    map[0] = 2;  // type of group 1
    map[4] = 1;  // one group
    map[5] = 2;  // width
    uint16_t count = 2;
    std::memcpy(map.data() + 6, &count, sizeof count);
    std::memcpy(map.data() + 8, &level1, sizeof level1);
    std::memcpy(map.data() + 12, &level2, sizeof level2);
    return map;
}

std::optional<KeySymMaps> get_key_sym_maps(xcb_connection_t* connection, int32_t device, xcb_keycode_t first,
                                           xcb_keycode_t last) {
    auto count = static_cast<uint8_t>(last - first + 1);
    Reply<xcb_xkb_get_map_reply_t> reply(xcb_xkb_get_map_reply(
        connection,
        xcb_xkb_get_map(connection, static_cast<xcb_xkb_device_spec_t>(device), 0, XCB_XKB_MAP_PART_KEY_SYMS, 0, 0,
                        first, count, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
        nullptr));
    if (!reply || reply->present != XCB_XKB_MAP_PART_KEY_SYMS || reply->firstKeySym != first ||
        reply->nKeySyms != count)
        return std::nullopt;
    const auto* data = reinterpret_cast<const uint8_t*>(reply.get() + 1);
    size_t size = 32 + size_t{4} * reply->length - sizeof(xcb_xkb_get_map_reply_t);
    KeySymMaps result{reply->minKeyCode, reply->maxKeyCode, first, {}};
    size_t at = 0;
    for (unsigned k = 0; k < count; ++k) {
        if (size - at < key_sym_map_header) return std::nullopt;
        size_t length = key_sym_map_header + size_t{4} * sym_count_at(data + at);
        if (size - at < length) return std::nullopt;
        result.maps.emplace_back(data + at, data + at + length);
        at += length;
    }
    return result;
}

bool set_key_sym_maps(xcb_connection_t* connection, int32_t device, const KeySymMaps& maps, xcb_keycode_t first,
                      xcb_keycode_t last) {
    std::vector<uint8_t> values;
    uint16_t total_syms = 0;
    for (unsigned keycode = first; keycode <= last; ++keycode) {
        const KeySymMap& map = maps.of(keycode);
        values.insert(values.end(), map.begin(), map.end());
        total_syms = static_cast<uint16_t>(total_syms + sym_count(map));
    }
    xcb_void_cookie_t cookie = xcb_xkb_set_map_checked(
        connection, static_cast<xcb_xkb_device_spec_t>(device), XCB_XKB_MAP_PART_KEY_SYMS, 0, maps.min_key_code,
        maps.max_key_code, 0, 0, first, static_cast<uint8_t>(last - first + 1), total_syms, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, values.data());
    Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    return error == nullptr && xcb_connection_has_error(connection) == 0;
}

}  // namespace x11
