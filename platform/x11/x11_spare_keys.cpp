#include "platform/x11/x11_spare_keys.h"

#include <algorithm>
#include <optional>

#include "platform/linux/shared/pc_key_codes.h"

namespace x11 {

namespace {

// How soon to look again when only other processes can free a key.
constexpr std::chrono::milliseconds retry_wait{10};

bool reachable(LevelMask levels, unsigned level) { return ((levels >> level) & 1u) != 0; }

bool holds(const SpareKeys& spare, unsigned keycode) {
    return std::any_of(spare.keys.begin(), spare.keys.end(),
                       [&](const SpareKey& key) { return key.keycode == keycode; });
}

// Our keys as the server has them: one that someone else changed since is
// theirs now (a new layout), and not ours to put back.
void keep_unchanged_keys(SpareKeys& spare, const SharedSpareKeys& shared) {
    std::erase_if(spare.keys, [&](const SpareKey& key) {
        return !shared.maps.holds(key.keycode) || shared.maps.of(key.keycode) != key.written;
    });
}

// Puts back the keys of dead processes, and those of ours that we do not know
// of (bound in a change that the server refused); returns their keycodes.
std::vector<xcb_keycode_t> put_back_leftovers(SharedSpareKeys& shared, const SpareKeys& spare) {
    std::vector<xcb_keycode_t> put_back;
    for (const SpareKeyRecord& record : shared.leftovers) {
        shared.put_back(record);
        put_back.push_back(record.keycode);
    }
    for (const SpareKeyRecord& record : shared.mine) {
        if (holds(spare, record.keycode)) continue;
        shared.put_back(record);
        put_back.push_back(record.keycode);
    }
    return put_back;
}

std::vector<SpareKeyRecord> records_of(const SpareKeys& spare) {
    std::vector<SpareKeyRecord> records;
    for (const SpareKey& key : spare.keys) records.push_back({key.keycode, 0, 0, key.original, key.written, {}});
    return records;
}

// When a level may be rebound: once the client has handled its last press,
// or for a client that does not tell, once the press is old enough.
SteadyTime free_from(const SpareLevel& level, const ClientPing& client) {
    if (level.last_pressed == SteadyTime{}) return {};
    if (!client.answers()) return level.last_pressed + rebind_guard;
    return level.last_pressed < client.handled_until ? SteadyTime{} : SteadyTime::max();
}

// A level that a missing keysym may take.
struct Candidate {
    xcb_keycode_t keycode;
    unsigned level;
    SteadyTime free_from;
    int rank;  // 0: a free level of ours, 1: a free key, 2: a level of ours in use, 3: in use later on
};

// A free key, and when its map was last changed by someone who may have
// pressed it: a key put back just now may still be read with its old map.
struct FreeKey {
    xcb_keycode_t keycode;
    SteadyTime free_from;
};

// The display's spare keys for this keyboard: how many there are (held by
// anyone or free), and the free ones, those put back just now last.
struct DisplaySpareKeys {
    size_t count = 0;
    std::vector<FreeKey> free;
};

DisplaySpareKeys display_spare_keys(const SpareKeyboard& keyboard, const SpareKeys& spare,
                                    const SharedSpareKeys& shared, const std::vector<xcb_keycode_t>& put_back,
                                    SteadyTime now) {
    DisplaySpareKeys found;
    for (unsigned keycode = keyboard.first; keycode <= keyboard.last; ++keycode) {
        auto code = static_cast<xcb_keycode_t>(keycode);
        if (platform::keycode_has_virtual_key(code)) continue;
        if (holds(spare, code) || shared.held_by_others(code)) {
            ++found.count;
        } else if (types_nothing(shared.maps.of(code))) {
            ++found.count;
            bool recent = std::find(put_back.begin(), put_back.end(), code) != put_back.end();
            found.free.push_back({code, recent ? now + rebind_guard : SteadyTime{}});
        }
    }
    std::stable_partition(found.free.begin(), found.free.end(),
                          [](const FreeKey& key) { return key.free_from == SteadyTime{}; });
    return found;
}

SpareKey& key_to_bind(SpareKeys& spare, const SharedSpareKeys& shared, xcb_keycode_t keycode) {
    auto key = std::find_if(spare.keys.begin(), spare.keys.end(),
                            [&](const SpareKey& k) { return k.keycode == keycode; });
    if (key != spare.keys.end()) return *key;
    SpareKey taken;
    taken.keycode = keycode;
    taken.original = shared.maps.of(keycode);
    return spare.keys.emplace_back(std::move(taken));
}

// Gives back keys beyond our share that this binding does not use, longest
// unused first, once their guards are over; other processes are waiting.
void give_back_beyond(SpareKeys& spare, SharedSpareKeys& shared, size_t share,
                      const std::vector<xkb_keysym_t>& wanted, SteadyTime now) {
    std::vector<const SpareKey*> unused;
    for (const SpareKey& key : spare.keys) {
        bool in_use = std::any_of(key.levels.begin(), key.levels.end(), [&](const SpareLevel& level) {
            return level.held || level.usable_from > now || free_from(level, spare.client) > now ||
                   std::find(wanted.begin(), wanted.end(), level.keysym) != wanted.end();
        });
        if (!in_use) unused.push_back(&key);
    }
    auto last_press = [](const SpareKey* key) {
        SteadyTime last{};
        for (const SpareLevel& level : key->levels) last = std::max(last, level.last_pressed);
        return last;
    };
    std::stable_sort(unused.begin(), unused.end(),
                     [&](const SpareKey* a, const SpareKey* b) { return last_press(a) < last_press(b); });
    std::vector<xcb_keycode_t> given;
    for (const SpareKey* key : unused) {
        if (spare.keys.size() - given.size() <= share) break;
        shared.write(key->keycode, key->original);
        given.push_back(key->keycode);
    }
    std::erase_if(spare.keys, [&](const SpareKey& key) {
        return std::find(given.begin(), given.end(), key.keycode) != given.end();
    });
}

// The levels that missing keysyms may take, usable now or later, and the
// last resort.
struct Offer {
    size_t missing = 0;        // of the required keysyms
    size_t missing_ahead = 0;  // of the others
    std::vector<Candidate> now_free;  // best first
    std::vector<Candidate> later;     // soonest first
    std::optional<Candidate> last_resort;
};

Offer offer_levels(const SpareKeys& spare, const DisplaySpareKeys& display, size_t share,
                   const std::vector<xkb_keysym_t>& wanted, size_t required, LevelMask levels, SteadyTime now) {
    Offer offer;
    size_t first_missing = wanted.size();
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (spare.place_of(wanted[i], levels).keycode != 0) continue;
        ++(i < required ? offer.missing : offer.missing_ahead);
        first_missing = std::min(first_missing, i);
    }
    auto add = [&](const Candidate& candidate) {
        (candidate.free_from <= now ? offer.now_free : offer.later).push_back(candidate);
    };
    // Last resort: the level of the character wanted last, after the first missing one.
    size_t last_resort_position = 0;
    for (const SpareKey& key : spare.keys) {
        for (unsigned level = 0; level < spare_levels; ++level) {
            const SpareLevel& in = key.levels[level];
            if (!reachable(levels, level) || in.held) continue;
            auto at = static_cast<size_t>(std::find(wanted.begin(), wanted.end(), in.keysym) - wanted.begin());
            if (at == wanted.size()) {
                add({key.keycode, level, free_from(in, spare.client), in.keysym == XKB_KEY_NoSymbol ? 0 : 2});
            } else if (at > first_missing && at >= last_resort_position) {
                offer.last_resort = Candidate{key.keycode, level, free_from(in, spare.client), 3};
                last_resort_position = at;
            }
        }
    }
    size_t new_keys = spare.claims.user < 0 || share <= spare.keys.size() ? 0 : share - spare.keys.size();
    for (size_t i = 0; i < std::min(new_keys, display.free.size()); ++i) {
        for (unsigned level = 0; level < spare_levels; ++level) {
            if (reachable(levels, level)) add({display.free[i].keycode, level, display.free[i].free_from, 1});
        }
    }
    std::stable_sort(offer.now_free.begin(), offer.now_free.end(), [](const Candidate& a, const Candidate& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.free_from < b.free_from;
    });
    std::stable_sort(offer.later.begin(), offer.later.end(),
                     [](const Candidate& a, const Candidate& b) { return a.free_from < b.free_from; });
    return offer;
}

// Keeps one free key of the display from the keysyms wanted ahead, unless the
// required ones take it: the core keyboard may need a key that types nothing
// pressed, to bring clients our keymap before our first key.
void spare_one_free_key(Offer& offer) {
    auto last_free_key = std::find_if(offer.now_free.rbegin(), offer.now_free.rend(),
                                      [](const Candidate& candidate) { return candidate.rank == 1; });
    if (last_free_key == offer.now_free.rend()) return;
    xcb_keycode_t keycode = last_free_key->keycode;
    auto on_it = [&](const Candidate& candidate) { return candidate.rank == 1 && candidate.keycode == keycode; };
    auto required_end = offer.now_free.begin() + static_cast<ptrdiff_t>(std::min(offer.missing, offer.now_free.size()));
    if (std::none_of(offer.now_free.begin(), required_end, on_it)) std::erase_if(offer.now_free, on_it);
}

// How many of the levels free now to take: all the required ones that are
// missing if there are enough, and of the others as many as are left; none
// while our own levels would free up in time for all the required ones; else
// as many as there are. When none, binding says when to look again.
size_t how_many_now(Offer& offer, Binding& binding, SteadyTime now) {
    if (offer.now_free.size() >= offer.missing)
        return std::min(offer.now_free.size(), offer.missing + offer.missing_ahead);
    if (offer.now_free.size() + offer.later.size() >= offer.missing) {
        binding.retry_at = offer.later[offer.missing - offer.now_free.size() - 1].free_from;
        return 0;
    }
    if (!offer.now_free.empty()) return offer.now_free.size();
    if (!offer.later.empty()) {
        binding.retry_at = offer.later.front().free_from;
        return 0;
    }
    if (offer.last_resort && offer.last_resort->free_from <= now) {
        offer.now_free.push_back(*offer.last_resort);
        return 1;
    }
    binding.retry_at = offer.last_resort ? offer.last_resort->free_from : now + retry_wait;
    return 0;
}

// After the server has made the change: clients have its bindings by
// binding_settle from now, and all of our keys if the core keyboard was just
// brought our keymap, by pressing a key that is ours from now on.
void note_binding(SpareKeys& spare, const std::vector<std::pair<xcb_keycode_t, unsigned>>& newly_bound,
                  const SharedOutcome& outcome, SteadyTime now) {
    for (SpareKey& key : spare.keys) {
        for (unsigned level = 0; level < spare_levels; ++level) {
            bool bound_now = std::find(newly_bound.begin(), newly_bound.end(), std::pair{key.keycode, level}) !=
                             newly_bound.end();
            if (bound_now || outcome.pressed != 0) key.levels[level].usable_from = now + binding_settle;
        }
    }
    if (outcome.pressed == 0) return;
    SpareKey pressed;
    pressed.keycode = outcome.pressed;
    pressed.original = outcome.pressed_map;
    pressed.written = outcome.pressed_map;
    for (SpareLevel& level : pressed.levels) level.last_pressed = now;
    spare.keys.push_back(std::move(pressed));
    spare.last_press = now;
}

}  // namespace

KeySymMap SpareKey::map(const FourLevelType* four_level) const {
    size_t width = four_level != nullptr ? 4 : 2;
    auto bound = std::find_if(levels.begin(), levels.begin() + static_cast<ptrdiff_t>(width),
                              [](const SpareLevel& level) { return level.keysym != XKB_KEY_NoSymbol; });
    if (bound == levels.begin() + static_cast<ptrdiff_t>(width)) return original;
    std::vector<xkb_keysym_t> keysyms(width);
    for (size_t level = 0; level < width; ++level) {
        // Free: the keysym of its pair (with or without Shift), else any bound one.
        xkb_keysym_t pair = levels[level ^ 1].keysym;
        keysyms[level] = levels[level].keysym != XKB_KEY_NoSymbol ? levels[level].keysym
                         : pair != XKB_KEY_NoSymbol                ? pair
                                                                   : bound->keysym;
    }
    return spare_key_map(four_level != nullptr ? four_level->index : alphabetic_type, keysyms);
}

SparePlace SpareKeys::place_of(xkb_keysym_t keysym, LevelMask levels) const {
    for (const SpareKey& key : keys) {
        for (unsigned level = 0; level < spare_levels; ++level) {
            if (reachable(levels, level) && key.levels[level].keysym == keysym)
                return {key.keycode, level, key.levels[level].usable_from};
        }
    }
    return {};
}

Binding bind_keysyms(const SpareKeyboard& keyboard, SpareKeys& spare, const std::vector<xkb_keysym_t>& wanted,
                     size_t required, LevelMask levels, uint8_t level_three) {
    Binding binding;
    binding.impossible = true;  // until the server has answered
    std::vector<std::pair<xcb_keycode_t, unsigned>> newly_bound;
    auto decide = [&](SharedSpareKeys& shared) {
        SteadyTime now = std::chrono::steady_clock::now();
        keep_unchanged_keys(spare, shared);
        std::vector<xcb_keycode_t> put_back = put_back_leftovers(shared, spare);
        DisplaySpareKeys display = display_spare_keys(keyboard, spare, shared, put_back, now);
        binding.impossible = display.count == 0;
        if (binding.impossible) return SpareKeyChange{{}, true};
        size_t users = std::max(shared.users, 1u);
        size_t share = (display.count + users - 1) / users;
        // Read under this grab, so the type is the one that the change names.
        const std::optional<FourLevelType>& type = shared.maps.four_level;
        const FourLevelType* four_level =
            type && level_three != 0 && type->level_three == level_three ? &*type : nullptr;
        binding.levels = four_level != nullptr ? levels : levels & 0b11u;

        Offer offer = offer_levels(spare, display, share, wanted, required, binding.levels, now);
        spare_one_free_key(offer);
        size_t take = how_many_now(offer, binding, now);
        size_t taken = 0;
        binding.bound = wanted.size();
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (spare.place_of(wanted[i], binding.levels).keycode != 0) continue;
            if (taken == take) {
                binding.bound = i;
                break;
            }
            const Candidate& place = offer.now_free[taken++];
            key_to_bind(spare, shared, place.keycode).levels[place.level].keysym = wanted[i];
            newly_bound.emplace_back(place.keycode, place.level);
        }
        for (const auto& [keycode, level] : newly_bound) {
            SpareKey& key = key_to_bind(spare, shared, keycode);
            // Two levels only: what the others held is gone with this write.
            if (four_level == nullptr)
                for (unsigned upper = 2; upper < spare_levels; ++upper) key.levels[upper] = {};
            key.written = key.map(four_level);
            shared.write(keycode, key.written);
        }
        if (shared.users > 1 && spare.keys.size() > share) give_back_beyond(spare, shared, share, wanted, now);
        return SpareKeyChange{records_of(spare), false};
    };
    SharedOutcome outcome = change_shared_spare_keys(keyboard, spare.claims, decide);
    if (!outcome.done) {
        binding.impossible = true;
        return binding;
    }
    note_binding(spare, newly_bound, outcome, std::chrono::steady_clock::now());
    spare.looked_at = std::chrono::steady_clock::now();
    return binding;
}

bool SpareKey::any_level_held() const {
    return std::any_of(levels.begin(), levels.end(), [](const SpareLevel& level) { return level.held; });
}

bool SpareKeys::any_level_down() const {
    return std::any_of(keys.begin(), keys.end(), [](const SpareKey& key) { return key.any_level_held(); });
}

bool let_go_of_levels(SpareKeys& spare, xcb_keycode_t keycode, SteadyTime now) {
    bool any = false;
    for (SpareKey& key : spare.keys) {
        if (key.keycode != keycode) continue;
        for (unsigned level = 0; level < spare_levels; ++level) {
            if (!key.levels[level].held) continue;
            key.levels[level].held = false;
            note_pressed(spare, {keycode, level, {}}, now);
            any = true;
        }
    }
    return any;
}

void release_held_levels(xcb_connection_t* connection, SpareKeys& spare) {
    SteadyTime now = std::chrono::steady_clock::now();
    for (const SpareKey& key : spare.keys) {
        if (let_go_of_levels(spare, key.keycode, now)) send_key(connection, key.keycode, false);
    }
}

void note_pressed(SpareKeys& spare, const SparePlace& place, SteadyTime now) {
    for (SpareKey& key : spare.keys) {
        if (key.keycode == place.keycode) key.levels[place.level].last_pressed = now;
    }
    spare.last_press = now;
    spare.last_press_unheard = false;
    spare.restore_due = now + restore_delay;
}

void restore_spare_keys(const SpareKeyboard& keyboard, SpareKeys& spare) {
    // Our last keys have been handled, or the typing gave up: no answer is waited for now.
    stop_ping_answers(keyboard.connection, spare.client);
    if (!spare.any_held()) return;
    change_shared_spare_keys(keyboard, spare.claims, [&](SharedSpareKeys& shared) {
        keep_unchanged_keys(spare, shared);
        for (const SpareKey& key : spare.keys) shared.write(key.keycode, key.original);
        spare.keys.clear();
        put_back_leftovers(shared, spare);
        return SpareKeyChange{{}, true};
    });
    // Whatever the server said: a key that it did not put back is a leftover
    // for the next process.
    spare.keys.clear();
}

SpareLevels spare_levels_in(xkb_keymap* keymap, const KeyboardState& server) {
    xkb_mod_mask_t shift_mask = mod_mask(keymap, XKB_MOD_NAME_SHIFT);
    xkb_mod_mask_t effective = server.depressed | server.latched | server.locked;
    SpareLevels levels;
    levels.lock = (effective & mod_mask(keymap, XKB_MOD_NAME_CAPS)) != 0;
    levels.shift_free = shift_mask != 0 && (server.depressed & shift_mask) == 0;
    bool shift_held = (server.depressed & shift_mask) != 0;
    levels.reachable = levels.shift_free ? 0b11u : 1u << (shift_held != levels.lock ? 1 : 0);
    // The modifier that a press of the level-three key adds, if it is one real
    // modifier of its own that nobody has in effect now.
    xcb_keycode_t key = keycode_of_keysym(keymap, XKB_KEY_ISO_Level3_Shift);
    XkbStateRef state = key != 0 ? state_for(keymap, server) : nullptr;
    if (!state) return levels;
    xkb_mod_mask_t before = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
    xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
    xkb_mod_mask_t added = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED) & ~before;
    constexpr xkb_mod_mask_t shift_lock_control = 0x07;
    if (added == 0 || added > 0xff || (added & (added - 1)) != 0 || (added & shift_lock_control) != 0 ||
        (effective & added) != 0)
        return levels;
    levels.level_three = static_cast<uint8_t>(added);
    levels.level_three_key = key;
    levels.reachable |= levels.reachable << 2;
    return levels;
}

}  // namespace x11
