#include "platform/x11/x11_spare_key_claims.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/linux/shared/pc_key_codes.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_exit_clean_up.h"
#include "platform/x11/x11_keyboard.h"

namespace x11 {

namespace {

// A map as items: the four type indices, then the group count, the width and
// the keysym count, then the keysyms.
void encode_map(const KeySymMap& map, std::vector<uint32_t>& items) {
    uint16_t count = sym_count(map);
    items.push_back(uint32_t{map[0]} | uint32_t{map[1]} << 8 | uint32_t{map[2]} << 16 | uint32_t{map[3]} << 24);
    // One group of width 2 with 2 keysyms, for example, gives 1 | 2 << 8 | 2 << 16, which is
    // 0x20201.
    items.push_back(uint32_t{map[4]} | uint32_t{map[5]} << 8 | uint32_t{count} << 16);
    for (size_t i = 0; i < count; ++i) {
        uint32_t keysym = 0;
        std::memcpy(&keysym, map.data() + key_sym_map_header + 4 * i, sizeof keysym);
        items.push_back(keysym);
    }
}

// Reads the map that starts at item at and moves at past it; a list that ends too early gives
// nothing and leaves at where it was.
std::optional<KeySymMap> decode_map(const uint32_t* items, size_t count, size_t& at) {
    // at does not exceed count here, so the unsigned subtraction cannot wrap.
    if (count - at < 2) return std::nullopt;
    uint32_t types = items[at];
    uint32_t shape = items[at + 1];
    auto syms = static_cast<uint16_t>(shape >> 16);
    // The keysym count comes from the property, so it is compared with the items left before it
    // sizes the map and the copy.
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

constexpr const char* records_name = "_MORVIK_SPARE_KEYS";
constexpr const char* user_prefix = "_MORVIK_SPARE_KEYS_USER_";
// Far more than any display has keys for.
constexpr uint32_t records_read_limit = 65536;

// The atoms and the owner window, once per connection.
bool prepare(const SpareKeyboard& keyboard, SpareKeyClaims& claims) {
    // owner is set as the last step, so a call that failed on an atom tries again the next time.
    if (claims.owner != XCB_NONE) return true;
    xcb_connection_t* connection = keyboard.connection;
    std::vector<std::string> names{records_name};
    for (size_t i = 0; i < spare_key_users; ++i) names.push_back(user_prefix + std::to_string(i));
    std::vector<xcb_atom_t> atoms = intern_atoms(connection, names);
    claims.records = atoms[0];
    std::copy(atoms.begin() + 1, atoms.end(), claims.users.begin());
    if (claims.records == XCB_NONE ||
        std::find(claims.users.begin(), claims.users.end(), xcb_atom_t{XCB_NONE}) != claims.users.end())
        return false;
    xcb_window_t owner = xcb_generate_id(connection);
    uint32_t override_redirect = 1;
    // The window is not mapped; it serves to own a user selection. The server clears a selection
    // when its owner window goes, by default when the connection closes, so a process that ended
    // stops counting as live.
    xcb_create_window(connection, 0, owner, keyboard.root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &override_redirect);
    claims.owner = owner;
    return true;
}

// No records are no property: once no process of ours holds a key, nothing
// of ours stays on the root. Always under the grab that read what was there,
// so no other process's records go with it.
void write_records(const SpareKeyboard& keyboard, const SpareKeyClaims& claims,
                   const std::vector<SpareKeyRecord>& records) {
    if (records.empty()) {
        xcb_delete_property(keyboard.connection, keyboard.root, claims.records);
        return;
    }
    std::vector<uint32_t> items = encode_records(records);
    xcb_change_property(keyboard.connection, XCB_PROP_MODE_REPLACE, keyboard.root, claims.records, claims.records,
                        32, static_cast<uint32_t>(items.size()), items.data());
}

// What the root has, as read: none when it has no property of that name; the
// records that it holds, all of them, whether they can be ours or not.
using RootRecords = std::optional<std::vector<SpareKeyRecord>>;

// Writes records unless the root has exactly them already.
void update_records(const SpareKeyboard& keyboard, const SpareKeyClaims& claims, const RootRecords& on_root,
                    const std::vector<SpareKeyRecord>& records) {
    bool as_they_are = on_root ? *on_root == records && !records.empty() : records.empty();
    if (!as_they_are) write_records(keyboard, claims, records);
}

bool holds_key(const std::vector<SpareKeyRecord>& records, xcb_keycode_t keycode) {
    return std::any_of(records.begin(), records.end(),
                       [&](const SpareKeyRecord& record) { return record.keycode == keycode; });
}

// Whether the core keyboard has our keys as the device has them. It has the
// keymap of the keyboard used last: when that was another one, our next key
// event brings the device's keymap to clients, late for some of them.
bool core_follows(const SpareKeyboard& keyboard, const KeySymMaps& maps, const std::vector<SpareKeyRecord>& ours) {
    if (keyboard.core < 0 || ours.empty()) return true;
    auto by_keycode = [](const SpareKeyRecord& a, const SpareKeyRecord& b) { return a.keycode < b.keycode; };
    auto [low, high] = std::minmax_element(ours.begin(), ours.end(), by_keycode);
    // One call covers the span from our lowest to our highest key; other keys in between are
    // fetched but not compared.
    std::optional<KeySymMaps> core = get_key_sym_maps(keyboard.connection, keyboard.core, low->keycode, high->keycode);
    // A core map that could not be read counts as following, so no key event is sent on a guess.
    return !core || std::all_of(ours.begin(), ours.end(), [&](const SpareKeyRecord& record) {
        return core->of(record.keycode) == maps.of(record.keycode);
    });
}

// A key that types nothing and that nobody holds, 0 for none.
xcb_keycode_t free_key(const SpareKeyboard& keyboard, const KeySymMaps& maps, const std::vector<SpareKeyRecord>& held) {
    // The counter is wider than a keycode: with a last key of 255 an 8-bit one would wrap to 0 and
    // the loop would not end.
    for (unsigned keycode = keyboard.first; keycode <= keyboard.last; ++keycode) {
        auto code = static_cast<xcb_keycode_t>(keycode);
        if (!platform::keycode_has_virtual_key(code) && types_nothing(maps.of(code)) && !holds_key(held, code)) return code;
    }
    return 0;
}

// The records of the root window, as they were.
RootRecords records_in(const SpareKeyClaims& claims, const xcb_get_property_reply_t& property) {
    if (property.type == XCB_NONE) return std::nullopt;
    // Anything else than our own kind of property reads as no records.
    if (property.format != 32 || property.type != claims.records) return std::vector<SpareKeyRecord>{};
    return decode_records(static_cast<const uint32_t*>(xcb_get_property_value(&property)),
                          static_cast<size_t>(xcb_get_property_value_length(&property)) / 4);
}

// Whether a map has the shape of those that spare keys are given: one group,
// one keysym a level, two levels of ALPHABETIC or four of the keymap's
// four-level type (any type, for the keymap of another keyboard, not read).
bool spare_key_shaped(const KeySymMap& map, const std::optional<FourLevelType>& four_level, bool other_keyboard) {
    if (map.size() < key_sym_map_header || map[4] != 1 || sym_count(map) != map[5]) return false;
    if (map[5] == 2) return map[0] == alphabetic_type;
    return map[5] == 4 && (other_keyboard || (four_level && map[0] == four_level->index));
}

// Whether a record can be one that a process of ours wrote. Ours only ever
// take a key that no virtual key names and that types nothing, and bind it
// to maps of their own shape; a record of anything else (another program's,
// or forged) is left out, and goes from the root at our next change. So no
// record can make us rewrite a key of the user's layout: putting a key back
// writes a map that types nothing, on a key that is no key of the layout, and
// only while the key has a map of ours. Who wrote a record cannot be told,
// nor need it: one that names a user that still runs is only kept away from.
bool could_be_ours(const SpareKeyRecord& record, const SpareKeyboard& keyboard, const KeySymMaps& maps) {
    auto ours_or_nothing = [&](const KeySymMap& map) {
        return types_nothing(map) || spare_key_shaped(map, maps.four_level, record.device != keyboard.device);
    };
    return record.user < spare_key_users && !platform::keycode_has_virtual_key(record.keycode) &&
           types_nothing(record.original) && ours_or_nothing(record.bound) && ours_or_nothing(record.replaced);
}

// Reads everything at once (one round trip) and becomes a user if it is not
// one and there is room.
std::optional<SharedSpareKeys> read_shared(const SpareKeyboard& keyboard, SpareKeyClaims& claims,
                                           RootRecords& before) {
    xcb_connection_t* connection = keyboard.connection;
    xcb_get_property_cookie_t records_cookie =
        xcb_get_property(connection, 0, keyboard.root, claims.records, claims.records, 0, records_read_limit);
    std::array<xcb_get_selection_owner_cookie_t, spare_key_users> owner_cookies{};
    for (size_t i = 0; i < spare_key_users; ++i)
        owner_cookies[i] = xcb_get_selection_owner(connection, claims.users[i]);
    std::optional<KeySymMaps> maps =
        get_key_sym_maps(connection, keyboard.device, keyboard.first, keyboard.last, true);
    Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(connection, records_cookie, nullptr));
    std::array<xcb_window_t, spare_key_users> owners{};
    for (size_t i = 0; i < spare_key_users; ++i) {
        Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection, owner_cookies[i], nullptr));
        owners[i] = owner ? owner->owner : xcb_window_t{XCB_NONE};
    }
    if (!maps || !property) return std::nullopt;

    before = records_in(claims, *property);
    SharedSpareKeys shared;
    shared.maps = std::move(*maps);
    for (const SpareKeyRecord& record : before.value_or(std::vector<SpareKeyRecord>{})) {
        if (!could_be_ours(record, keyboard, shared.maps)) continue;
        bool live = owners[record.user] != XCB_NONE;
        if (claims.user >= 0 && record.user == claims.user)
            shared.mine.push_back(record);
        else if (live || record.device != keyboard.device)
            shared.others.push_back(record);
        else
            shared.leftovers.push_back(record);
    }
    // A key has one holder: a leftover that names a key that a user who runs
    // holds, or one named again, cannot be a key that its process took.
    std::vector<SpareKeyRecord> leftovers = std::exchange(shared.leftovers, {});
    for (const SpareKeyRecord& record : leftovers) {
        if (!shared.held_by_others(record.keycode) && !holds_key(shared.mine, record.keycode) &&
            !holds_key(shared.leftovers, record.keycode))
            shared.leftovers.push_back(record);
    }
    // Records of a user that nobody held are leftovers, also if we take it now.
    auto free_user = std::find(owners.begin(), owners.end(), xcb_window_t{XCB_NONE});
    if (claims.user < 0 && free_user != owners.end()) {
        claims.user = static_cast<int>(free_user - owners.begin());
        *free_user = claims.owner;
        xcb_set_selection_owner(connection, claims.owner, claims.users[static_cast<size_t>(claims.user)],
                                XCB_CURRENT_TIME);
    }
    shared.users = static_cast<unsigned>(
        std::count_if(owners.begin(), owners.end(), [](xcb_window_t owner) { return owner != XCB_NONE; }));
    return shared;
}

// Notes for the end of the process the keys of ours that a change leaves
// bound (see note_spare_keys_for_exit).
void note_for_exit(const SpareKeyboard& keyboard, const SharedSpareKeys& shared, const SpareKeyChange& change,
                   bool confirmed) {
    std::vector<OwedSpareKey> owed;
    for (const SpareKeyRecord& record : change.ours)
        if (record.original != record.bound) owed.push_back({record.keycode, record.original});
    note_spare_keys_for_exit(keyboard.connection,
                             {keyboard.device, shared.maps.min_key_code, shared.maps.max_key_code}, owed, confirmed);
}

// Writes the records and the maps; returns the records left on the root.
std::vector<SpareKeyRecord> write_change(const SpareKeyboard& keyboard, const SpareKeyClaims& claims,
                                         const SharedSpareKeys& shared, const KeySymMaps& found,
                                         const RootRecords& before, const SpareKeyChange& change,
                                         SharedOutcome& outcome) {
    std::vector<SpareKeyRecord> after = shared.others;
    for (SpareKeyRecord record : change.ours) {
        record.user = static_cast<uint8_t>(std::max(claims.user, 0));
        record.device = static_cast<uint16_t>(keyboard.device);
        record.replaced = found.of(record.keycode);
        after.push_back(std::move(record));
    }
    // Keys given back keep their records until their maps are back.
    std::vector<SpareKeyRecord> given_back;
    for (const std::vector<SpareKeyRecord>* list : {&shared.mine, &shared.leftovers}) {
        for (const SpareKeyRecord& record : *list)
            if (!holds_key(change.ours, record.keycode)) given_back.push_back(record);
    }
    outcome.done = true;
    if (!shared.changed) {
        update_records(keyboard, claims, before, after);
        note_for_exit(keyboard, shared, change, true);
        return after;
    }
    std::vector<SpareKeyRecord> meanwhile = after;
    meanwhile.insert(meanwhile.end(), given_back.begin(), given_back.end());
    update_records(keyboard, claims, before, meanwhile);
    // Owed from the moment the change goes out; what it puts back, once made.
    note_for_exit(keyboard, shared, change, false);
    std::optional<uint16_t> sequence =
        set_key_sym_maps(keyboard.connection, keyboard.device, shared.maps, shared.changed->first,
                         shared.changed->second);
    if (sequence && keyboard.own_changes != nullptr) keyboard.own_changes->push_back(*sequence);
    if (sequence) note_for_exit(keyboard, shared, change, true);
    if (!sequence) {
        // Refused: the keys keep their records, and the next process to look
        // puts back whatever is still bound.
        outcome.done = false;
        return meanwhile;
    }
    if (!given_back.empty()) write_records(keyboard, claims, after);
    return after;
}

// The core keyboard takes the device's keymap at a key event of a key that
// types nothing. That key becomes ours, so that nobody rebinds it while a
// client may still read the event.
void bring_keymap_to_core(const SpareKeyboard& keyboard, const SpareKeyClaims& claims, const KeySymMaps& maps,
                          std::vector<SpareKeyRecord>& held, SharedOutcome& outcome) {
    outcome.pressed = free_key(keyboard, maps, held);
    // Without such a key no event is sent, and the core keyboard keeps the keymap it has.
    if (outcome.pressed == 0) return;
    outcome.pressed_map = maps.of(outcome.pressed);
    const KeySymMap& nothing = outcome.pressed_map;
    // The three maps are the same, so putting this key back later changes nothing.
    held.push_back({outcome.pressed, static_cast<uint8_t>(std::max(claims.user, 0)),
                    static_cast<uint16_t>(keyboard.device), nothing, nothing, nothing});
    write_records(keyboard, claims, held);
    send_key(keyboard.connection, outcome.pressed, true);
    send_key(keyboard.connection, outcome.pressed, false);
}

}  // namespace

std::vector<uint32_t> encode_records(const std::vector<SpareKeyRecord>& records) {
    std::vector<uint32_t> items;
    for (const SpareKeyRecord& record : records) {
        // Keycode 200 of user 1 on device 3 becomes 0x301C8: 0xC8 in the low byte, 1 in the next,
        // 3 in the upper half.
        items.push_back(uint32_t{record.keycode} | uint32_t{record.user} << 8 | uint32_t{record.device} << 16);
        encode_map(record.original, items);
        encode_map(record.bound, items);
        encode_map(record.replaced, items);
    }
    return items;
}

// Stops at the first record that is cut short and keeps the complete ones before it.
std::vector<SpareKeyRecord> decode_records(const uint32_t* items, size_t count) {
    std::vector<SpareKeyRecord> records;
    size_t at = 0;
    while (at < count) {
        uint32_t head = items[at++];
        std::optional<KeySymMap> original = decode_map(items, count, at);
        // A map starts where the one before it ended, so after a failed one the rest are not
        // tried.
        std::optional<KeySymMap> bound = original ? decode_map(items, count, at) : std::nullopt;
        std::optional<KeySymMap> replaced = bound ? decode_map(items, count, at) : std::nullopt;
        if (!replaced) break;
        records.push_back({static_cast<xcb_keycode_t>(head), static_cast<uint8_t>(head >> 8),
                           static_cast<uint16_t>(head >> 16), std::move(*original), std::move(*bound),
                           std::move(*replaced)});
    }
    return records;
}

// Also true for a key recorded for another device, as such records count among the others.
bool SharedSpareKeys::held_by_others(unsigned keycode) const {
    return std::any_of(others.begin(), others.end(),
                       [&](const SpareKeyRecord& record) { return record.keycode == keycode; });
}

// Edits the local copy; the server gets nothing until write_change sends the range in changed. The
// keycode must lie within the maps, which put_back tests first.
void SharedSpareKeys::write(unsigned keycode, KeySymMap map) {
    // An equal map leaves changed alone, so a decision that alters nothing sends no maps.
    if (maps.of(keycode) == map) return;
    maps.of(keycode) = std::move(map);
    auto code = static_cast<xcb_keycode_t>(keycode);
    // The range grows to cover both ends: writing 200 and then 195 gives 195 to 200, and the keys
    // between go out with the maps they have in this copy.
    changed = changed ? std::pair{std::min(changed->first, code), std::max(changed->second, code)}
                      : std::pair{code, code};
}

void SharedSpareKeys::put_back(const SpareKeyRecord& record) {
    if (!maps.holds(record.keycode)) return;
    const KeySymMap& now = maps.of(record.keycode);
    // A key that shows neither map was rebound by someone else since, and restoring the original
    // would undo their change.
    if (now == record.bound || now == record.replaced) write(record.keycode, record.original);
}

SharedOutcome change_shared_spare_keys(const SpareKeyboard& keyboard, SpareKeyClaims& claims,
                                       const std::function<SpareKeyChange(SharedSpareKeys&)>& decide) {
    if (!prepare(keyboard, claims)) return {};
    ServerGrab grab(keyboard.connection);
    RootRecords before;
    std::optional<SharedSpareKeys> shared = read_shared(keyboard, claims, before);
    if (!shared) return {};
    const KeySymMaps found = shared->maps;
    SpareKeyChange change = decide(*shared);
    SharedOutcome outcome;
    std::vector<SpareKeyRecord> after = write_change(keyboard, claims, *shared, found, before, change, outcome);
    if (outcome.done && !core_follows(keyboard, shared->maps, change.ours))
        bring_keymap_to_core(keyboard, claims, shared->maps, after, outcome);
    if (change.leave && claims.user >= 0) {
        xcb_set_selection_owner(keyboard.connection, XCB_NONE, claims.users[static_cast<size_t>(claims.user)],
                                XCB_CURRENT_TIME);
        claims.user = -1;
    }
    return outcome;
}

}  // namespace x11
