#include "platform/x11/x11_spare_keys.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_key_codes.h"
#include "platform/x11/x11_xkb_protocol.h"

namespace x11 {

namespace {

// One key's keysym map as the XKB protocol carries it: four type indices, the
// group count, the width, the keysym count, then the keysyms.
using KeySymMap = std::vector<uint8_t>;
constexpr size_t key_sym_map_header = 8;

// The keysym maps of a run of keys of a device.
struct KeySymMaps {
    xcb_keycode_t min_key_code = 0;  // of the device: every change must name them
    xcb_keycode_t max_key_code = 0;
    xcb_keycode_t first = 0;
    std::vector<KeySymMap> maps;

    KeySymMap& of(xcb_keycode_t keycode) { return maps[keycode - first]; }
};

uint16_t sym_count(const uint8_t* map) {
    uint16_t count = 0;
    std::memcpy(&count, map + 6, sizeof count);
    return count;
}

bool types_nothing(const KeySymMap& map) { return sym_count(map.data()) == 0; }

// The key types keysym whatever the Shift and Lock state: the canonical
// two-level ALPHABETIC type (index 2 in every XKB keymap) with the keysym on
// both levels consumes both modifiers, so no client upper-cases it.
KeySymMap binding_of(xkb_keysym_t keysym) {
    KeySymMap map(key_sym_map_header + 2 * sizeof keysym);
    map[0] = 2;  // type of group 1
    map[4] = 1;  // one group
    map[5] = 2;  // width
    uint16_t count = 2;
    std::memcpy(map.data() + 6, &count, sizeof count);
    std::memcpy(map.data() + 8, &keysym, sizeof keysym);
    std::memcpy(map.data() + 12, &keysym, sizeof keysym);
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
        size_t length = key_sym_map_header + size_t{4} * sym_count(data + at);
        if (size - at < length) return std::nullopt;
        result.maps.emplace_back(data + at, data + at + length);
        at += length;
    }
    return result;
}

// One keymap change for the keys first..last; true once the server has made it.
bool set_key_sym_maps(xcb_connection_t* connection, int32_t device, KeySymMaps& maps, xcb_keycode_t first,
                      xcb_keycode_t last) {
    std::vector<uint8_t> values;
    uint16_t total_syms = 0;
    for (unsigned keycode = first; keycode <= last; ++keycode) {
        const KeySymMap& map = maps.of(static_cast<xcb_keycode_t>(keycode));
        values.insert(values.end(), map.begin(), map.end());
        total_syms = static_cast<uint16_t>(total_syms + sym_count(map.data()));
    }
    xcb_void_cookie_t cookie = xcb_xkb_set_map_checked(
        connection, static_cast<xcb_xkb_device_spec_t>(device), XCB_XKB_MAP_PART_KEY_SYMS, 0, maps.min_key_code,
        maps.max_key_code, 0, 0, first, static_cast<uint8_t>(last - first + 1), total_syms, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, values.data());
    // The answer comes after the server has handled the change, and so before
    // any key that we send next.
    Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    return error == nullptr && xcb_connection_has_error(connection) == 0;
}

template <typename Keys>
std::pair<xcb_keycode_t, xcb_keycode_t> span_of(const Keys& keys) {
    auto [low, high] = std::minmax_element(keys.begin(), keys.end(), [](const SpareKey* a, const SpareKey* b) {
        return a->keycode < b->keycode;
    });
    return {(*low)->keycode, (*high)->keycode};
}

}  // namespace

bool SpareKeys::any_bound() const {
    return std::any_of(keys.begin(), keys.end(), [](const SpareKey& key) { return key.bound != XKB_KEY_NoSymbol; });
}

xcb_keycode_t SpareKeys::key_of(xkb_keysym_t keysym) const {
    auto key = std::find_if(keys.begin(), keys.end(), [&](const SpareKey& k) { return k.bound == keysym; });
    return key != keys.end() ? key->keycode : 0;
}

bool SpareKeys::is_spare(xcb_keycode_t keycode) const {
    return std::any_of(keys.begin(), keys.end(), [&](const SpareKey& key) { return key.keycode == keycode; });
}

void find_spare_keys(xkb_keymap* keymap, SpareKeys& spare) {
    if (spare.any_bound()) return;
    spare.keys.clear();
    xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= last; ++keycode) {
        auto code = static_cast<xcb_keycode_t>(keycode);
        if (xkb_keymap_num_layouts_for_key(keymap, keycode) != 0 || keycode_has_virtual_key(code)) continue;
        SpareKey key;
        key.keycode = code;
        spare.keys.push_back(key);
    }
}

bool bind_keysyms(xcb_connection_t* connection, int32_t device, SpareKeys& spare,
                  const std::vector<xkb_keysym_t>& needed) {
    std::vector<xkb_keysym_t> missing;
    for (xkb_keysym_t keysym : needed) {
        if (spare.key_of(keysym) == 0) missing.push_back(keysym);
    }
    if (missing.empty()) return true;
    if (spare.keys.empty()) return false;

    std::vector<SpareKey*> all;
    for (SpareKey& key : spare.keys) all.push_back(&key);
    auto [first, last] = span_of(all);
    std::optional<KeySymMaps> maps = get_key_sym_maps(connection, device, first, last);
    if (!maps) return false;
    // A key that someone else gave keysyms meanwhile is theirs now.
    std::erase_if(spare.keys, [&](const SpareKey& key) {
        const KeySymMap& now = maps->of(key.keycode);
        return key.bound == XKB_KEY_NoSymbol ? !types_nothing(now) : now != binding_of(key.bound);
    });

    // Free keys first, then the ones pressed longest ago; never one that this
    // change keeps.
    std::vector<SpareKey*> candidates;
    for (SpareKey& key : spare.keys) {
        if (std::find(needed.begin(), needed.end(), key.bound) == needed.end()) candidates.push_back(&key);
    }
    if (candidates.size() < missing.size()) return false;
    std::stable_sort(candidates.begin(), candidates.end(), [](const SpareKey* a, const SpareKey* b) {
        bool a_free = a->bound == XKB_KEY_NoSymbol;
        bool b_free = b->bound == XKB_KEY_NoSymbol;
        if (a_free != b_free) return a_free;
        return a->last_pressed < b->last_pressed;
    });
    candidates.resize(missing.size());

    SteadyTime decoded{};
    for (const SpareKey* key : candidates) {
        if (key->bound != XKB_KEY_NoSymbol) decoded = std::max(decoded, key->last_pressed + rebind_guard);
    }
    std::this_thread::sleep_until(decoded);

    std::vector<KeySymMap> found(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i) {
        KeySymMap& map = maps->of(candidates[i]->keycode);
        found[i] = map;
        map = binding_of(missing[i]);
    }
    auto [low, high] = span_of(candidates);
    if (!set_key_sym_maps(connection, device, *maps, low, high)) return false;
    for (size_t i = 0; i < candidates.size(); ++i) {
        // A key rebound from one character to another keeps what it was first.
        if (candidates[i]->bound == XKB_KEY_NoSymbol) candidates[i]->original = std::move(found[i]);
        candidates[i]->bound = missing[i];
    }
    return true;
}

void note_pressed(SpareKeys& spare, xcb_keycode_t keycode, SteadyTime now) {
    for (SpareKey& key : spare.keys) {
        if (key.keycode == keycode) key.last_pressed = now;
    }
    spare.restore_due = now + restore_delay;
}

void restore_spare_keys(xcb_connection_t* connection, int32_t device, SpareKeys& spare) {
    std::vector<SpareKey*> bound;
    for (SpareKey& key : spare.keys) {
        if (key.bound != XKB_KEY_NoSymbol) bound.push_back(&key);
    }
    if (!bound.empty()) {
        auto [first, last] = span_of(bound);
        std::optional<KeySymMaps> maps = get_key_sym_maps(connection, device, first, last);
        bool changed = false;
        for (SpareKey* key : bound) {
            if (!maps) break;
            KeySymMap& map = maps->of(key->keycode);
            // Someone else's change since ours stays.
            if (map != binding_of(key->bound)) continue;
            map = key->original;
            changed = true;
        }
        if (changed) set_key_sym_maps(connection, device, *maps, first, last);
    }
    // Looked for afresh at the next binding: the layout may have changed by then.
    spare.keys.clear();
}

}  // namespace x11
