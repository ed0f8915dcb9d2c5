#include "platform/x11/x11_key_presses.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/x11/x11_text.h"

namespace x11 {

namespace {

// Where keysym is held down on a spare key; keycode 0 when nowhere.
SparePlace held_place_of(const SpareKeys& spare, xkb_keysym_t keysym) {
    for (const SpareKey& key : spare.keys) {
        for (unsigned level = 0; level < spare_levels; ++level) {
            if (key.levels[level].held && key.levels[level].keysym == keysym) return {key.keycode, level, {}};
        }
    }
    return {};
}

void hold(SpareKeys& spare, const SparePlace& place) {
    for (SpareKey& key : spare.keys) {
        if (key.keycode == place.keycode) key.levels[place.level].held = true;
    }
}

// A one-keysym chunk: bound as soon as a level is free, within the same wait
// as typed text.
platform::PostFailure bind_spare(Desktop& desktop, xkb_keysym_t keysym, LevelMask levels, uint8_t level_three,
                                 SparePlace& place) {
    SpareKeys& spare = desktop.spare_keys;
    const SpareKeyboard keyboard = spare_keyboard(desktop);
    SteadyTime give_up = std::chrono::steady_clock::now() + spare_key_wait;
    for (;;) {
        // The keymap's levels as typed text has them, so that neither rewrites the other's keys.
        Binding binding = bind_on_server(keyboard, spare, {keysym}, 1, levels, level_three);
        if (binding.bound == 1) break;
        if (binding.impossible || !wait_for_spare_level(desktop, binding, give_up)) {
            if (spare.any_held()) restore_spare_keys_when_quiet(spare.restore_due);
            return error_text(X11Error::no_spare_key);
        }
    }
    place = spare.place_of(keysym, levels);
    std::this_thread::sleep_until(place.usable_from);
    return std::nullopt;
}

// The level of a spare key that a press reaches with the combination's own
// modifiers: a Shift or level-three shift of ours would show as one more
// modifier.
LevelMask level_under(const SpareLevels& levels, bool shift_asked) {
    if (!levels.shift_free) return levels.reachable & 0b11u;
    return 1u << (shift_asked != levels.lock ? 1 : 0);
}

}  // namespace

platform::PostFailure send_key_action(Desktop& desktop, xcb_keycode_t keycode, bool down,
                                      const std::optional<std::u16string>& text, const std::u16string& ahead) {
    xcb_connection_t* connection = desktop.connection();
    if (!text) {
        send_key(connection, keycode, down);
        return std::nullopt;
    }
    if (!down) return std::nullopt;
    platform::PostFailure failure = type_characters(desktop, *text, ahead);
    if (desktop.spare_keys.any_held()) restore_spare_keys_when_quiet(desktop.spare_keys.restore_due);
    return failure;
}

platform::PostFailure keysym_key(Desktop& desktop, xkb_keysym_t keysym, bool down, bool shift_asked, KeyChoice& key) {
    SpareKeys& spare = desktop.spare_keys;
    if (SparePlace held = held_place_of(spare, keysym); !down && held.keycode != 0) {
        note_let_go(spare, held.keycode);
        key = {held.keycode, false};
        return std::nullopt;
    }
    // A release is of the key that went down for the keysym, with the Shift
    // it went down with: with our Shift held, the layout now gives the keysym
    // on that key with no Shift, and the key would go up without it.
    auto& layout_down = desktop.layout_keysyms_down;
    auto pressed = std::find_if(layout_down.begin(), layout_down.end(),
                                [&](const LayoutKeysymDown& held) { return held.keysym == keysym; });
    if (!down && pressed != layout_down.end()) {
        key = pressed->key;
        layout_down.erase(pressed);
        return std::nullopt;
    }
    // The releases above need no look at the server: only a press that had
    // the keymap recorded them.
    std::optional<KeysNow> present = keys_now(desktop);
    if (!present) return error_text(X11Error::xkb_missing);
    const SpareLevels& levels = present->levels;
    const KeyIndex& layout = present->layout;
    if (auto found = layout.find(keysym); found != layout.end()) {
        key = found->second;
        if (down && pressed == layout_down.end()) layout_down.push_back({keysym, key});
        return std::nullopt;
    }
    key = {};
    if (!down) return std::nullopt;
    SparePlace place;
    if (platform::PostFailure failure =
            bind_spare(desktop, keysym, level_under(levels, shift_asked), levels.level_three, place))
        return failure;
    hold(spare, place);
    key = {place.keycode, false};
    return std::nullopt;
}

void note_let_go(SpareKeys& spare, xcb_keycode_t keycode) {
    if (let_go_of_levels(spare, keycode, std::chrono::steady_clock::now()))
        restore_spare_keys_when_quiet(spare.restore_due);
}

}  // namespace x11
