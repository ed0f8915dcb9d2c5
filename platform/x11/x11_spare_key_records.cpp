/*
 * Turns spare key records into one flat run of 32-bit items and back. A record is a head item
 * followed by its three maps, and nothing states its length or the number of records: the reader
 * finds where the next one starts from the keysym counts inside the maps. Both directions must
 * therefore keep the same order of maps and the same bit positions.
 */
#include "platform/x11/x11_spare_key_records.h"

#include <cstring>
#include <optional>

namespace x11 {

namespace {

// A map as items: the four type indices, then the group count, the width and
// the keysym count, then the keysyms.
void encode_map(const KeySymMap& map, std::vector<uint32_t>& items) {
    uint16_t count = sym_count(map);
    items.push_back(uint32_t{map[0]} | uint32_t{map[1]} << 8 | uint32_t{map[2]} << 16 | uint32_t{map[3]} << 24);
    items.push_back(uint32_t{map[4]} | uint32_t{map[5]} << 8 | uint32_t{count} << 16);
    for (size_t i = 0; i < count; ++i) {
        uint32_t keysym = 0;
        std::memcpy(&keysym, map.data() + key_sym_map_header + 4 * i, sizeof keysym);
        items.push_back(keysym);
    }
}

// Moves at past the map only on success; at must not exceed count, or the unsigned subtractions
// wrap. A shape of 0x00020201 means one group, width 2 and two keysyms, so at advances by 4.
std::optional<KeySymMap> decode_map(const uint32_t* items, size_t count, size_t& at) {
    if (count - at < 2) return std::nullopt;
    uint32_t types = items[at];
    uint32_t shape = items[at + 1];
    auto syms = static_cast<uint16_t>(shape >> 16);
    // Checked before the map is allocated and filled, since the keysym count comes from the items
    // themselves.
    if (count - at - 2 < syms) return std::nullopt;
    KeySymMap map(key_sym_map_header + size_t{4} * syms);
    for (size_t i = 0; i < 4; ++i) map[i] = static_cast<uint8_t>(types >> (8 * i));
    map[4] = static_cast<uint8_t>(shape);
    map[5] = static_cast<uint8_t>(shape >> 8);
    std::memcpy(map.data() + 6, &syms, sizeof syms);
    std::memcpy(map.data() + key_sym_map_header, items + at + 2, size_t{4} * syms);
    at += 2 + size_t{syms};
    return map;
}

}  // namespace

std::vector<uint32_t> encode_records(const std::vector<SpareKeyRecord>& records) {
    std::vector<uint32_t> items;
    for (const SpareKeyRecord& record : records) {
        // Keycode 200, user 3 and device 5 give 0x000503C8.
        items.push_back(uint32_t{record.keycode} | uint32_t{record.user} << 8 | uint32_t{record.device} << 16);
        encode_map(record.original, items);
        encode_map(record.bound, items);
        encode_map(record.replaced, items);
    }
    return items;
}

std::vector<SpareKeyRecord> decode_records(const uint32_t* items, size_t count) {
    std::vector<SpareKeyRecord> records;
    size_t at = 0;
    while (at < count) {
        uint32_t head = items[at++];
        std::optional<KeySymMap> original = decode_map(items, count, at);
        std::optional<KeySymMap> bound = original ? decode_map(items, count, at) : std::nullopt;
        std::optional<KeySymMap> replaced = bound ? decode_map(items, count, at) : std::nullopt;
        // Empty if any of the three maps failed, so a record is never kept in part.
        if (!replaced) break;
        records.push_back({static_cast<xcb_keycode_t>(head), static_cast<uint8_t>(head >> 8),
                           static_cast<uint16_t>(head >> 16), std::move(*original), std::move(*bound),
                           std::move(*replaced)});
    }
    return records;
}

}  // namespace x11
