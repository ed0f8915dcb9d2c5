#include "platform/x11/x11_text_typing.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "input/platform_events.h"
#include "platform/x11/x11_fake_keys.h"
#include "platform/x11/x11_keyboard_state.h"
#include "platform/x11/x11_unicode.h"

namespace x11 {

namespace {

struct KeyChoice {
    xcb_keycode_t keycode = 0;  // 0: on a spare key
    bool shift = false;
};

struct Stroke {
    xkb_keysym_t keysym;
    KeyChoice key;
};

using KeyIndex = std::unordered_map<xkb_keysym_t, KeyChoice>;

// Which key gives which keysym in the server's present state, as a receiving
// client decodes it (locked Caps or Num Lock and the group included): first
// every key with no further modifier, then with Shift; the lowest keycode
// wins. Modifiers that the user holds count as they are, so a held Shift
// makes letters capitals and the small ones come from spare keys.
KeyIndex index_keys(xkb_keymap* keymap, const KeyboardState& server, const SpareKeys& spare) {
    KeyIndex index;
    xkb_mod_index_t shift_index = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    xkb_mod_mask_t shift_mask = shift_index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << shift_index;
    xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    for (bool shift : {false, true}) {
        if (shift && (shift_mask == 0 || (server.depressed & shift_mask) != 0)) break;
        KeyboardState pressing = server;
        if (shift) pressing.depressed |= shift_mask;
        XkbStateRef state = state_for(keymap, pressing);
        if (!state) break;
        for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= last; ++keycode) {
            auto code = static_cast<xcb_keycode_t>(keycode);
            if (spare.is_spare(code)) continue;
            xkb_keysym_t keysym = xkb_state_key_get_one_sym(state.get(), keycode);
            if (keysym != XKB_KEY_NoSymbol) index.try_emplace(keysym, KeyChoice{code, shift});
        }
    }
    return index;
}

std::vector<Stroke> plan_strokes(const std::u16string& units, const KeyIndex& index) {
    std::vector<Stroke> strokes;
    for (uint32_t code_point : code_points_of(units)) {
        xkb_keysym_t keysym = xkb_utf32_to_keysym(code_point);
        if (keysym == XKB_KEY_NoSymbol) continue;
        auto found = index.find(keysym);
        strokes.push_back({keysym, found != index.end() ? found->second : KeyChoice{}});
    }
    return strokes;
}

// Binds the spare keysyms of the strokes, then sends them all.
void send_strokes(xcb_connection_t* connection, XtestKeyboard& keyboard, FlagKeys& flag_keys, SpareKeys& spare,
                  std::vector<Stroke>::const_iterator begin, std::vector<Stroke>::const_iterator end) {
    std::vector<xkb_keysym_t> needed;
    for (auto stroke = begin; stroke != end; ++stroke) {
        if (stroke->key.keycode == 0 && std::find(needed.begin(), needed.end(), stroke->keysym) == needed.end())
            needed.push_back(stroke->keysym);
    }
    // Without a change, the characters that need one cannot be typed: the
    // others still are.
    bind_keysyms(connection, keyboard.device_id, spare, needed);
    for (auto stroke = begin; stroke != end; ++stroke) {
        xcb_keycode_t keycode = stroke->key.keycode != 0 ? stroke->key.keycode : spare.key_of(stroke->keysym);
        if (keycode == 0) continue;
        hold_flag_keys(connection, keyboard, flag_keys, stroke->key.shift ? platform::flag_shift : 0);
        send_key(connection, keycode, true);
        send_key(connection, keycode, false);
        if (stroke->key.keycode == 0) note_pressed(spare, keycode, std::chrono::steady_clock::now());
    }
}

}  // namespace

void type_characters(xcb_connection_t* connection, XtestKeyboard& keyboard, FlagKeys& flag_keys, SpareKeys& spare,
                     const std::u16string& units) {
    xkb_keymap* keymap = xtest_keymap(connection, keyboard);
    if (keymap == nullptr) return;
    find_spare_keys(keymap, spare);
    std::vector<Stroke> strokes = plan_strokes(units, index_keys(keymap, query_keyboard_state(connection), spare));

    // As many different spare characters at a time as there are spare keys:
    // a chunk's fit at once on every keymap we know.
    size_t capacity = std::max<size_t>(spare.keys.size(), 1);
    auto begin = strokes.cbegin();
    std::vector<xkb_keysym_t> distinct;
    for (auto stroke = strokes.cbegin(); stroke != strokes.cend(); ++stroke) {
        if (stroke->key.keycode != 0 || std::find(distinct.begin(), distinct.end(), stroke->keysym) != distinct.end())
            continue;
        if (distinct.size() == capacity) {
            send_strokes(connection, keyboard, flag_keys, spare, begin, stroke);
            begin = stroke;
            distinct.clear();
        }
        distinct.push_back(stroke->keysym);
    }
    send_strokes(connection, keyboard, flag_keys, spare, begin, strokes.cend());
    hold_flag_keys(connection, keyboard, flag_keys, 0);
}

}  // namespace x11
