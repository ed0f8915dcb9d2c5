/*
 * Turns the keymaps that a Wayland seat announces into a compiled xkbcommon keymap and answers
 * lookups on it. follow_layout must run first: it makes the xkbcommon context, then hands the
 * Layout's address to the listener, so the Layout must not move while its keyboard lives. From
 * then on on_keymap swaps in each new keymap as the connection's events are dispatched. The
 * lookups read that keymap, look at its first group alone and find nothing while it is null.
 */
#include "platform/gnome/gnome_layout.h"

#include "platform/messages.h"
#include "platform/wayland/wayland_user_keymap.h"

namespace gnome {

namespace {

void on_keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto& layout = *static_cast<Layout*>(data);
    std::optional<std::string> text = wayland::keymap_text(format, fd, size);
    if (!text || *text == layout.text) return;
    platform::XkbKeymapRef keymap(xkb_keymap_new_from_string(layout.context.get(), text->c_str(),
                                                             XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return;
    // Keymap and text change together, and only once the text has compiled: a bad one leaves the
    // former layout in use and is tried again if it is sent again.
    layout.keymap = std::move(keymap);
    layout.text = std::move(*text);
    ++layout.changes;
}
void on_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void on_leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void on_key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_repeat_info(void*, wl_keyboard*, int32_t, int32_t) {}

// libwayland aborts on an event whose handler is null, so the events of no use here still get
// empty functions.
constexpr wl_keyboard_listener keymap_listener{on_keymap, on_enter, on_leave, on_key, on_modifiers, on_repeat_info};

// Calls found(keycode, level) for each key and level of the first group that
// gives keysym, until it returns true.
template <typename Found>
bool find_keysym(const Layout& layout, xkb_keysym_t keysym, Found found) {
    xkb_keymap* keymap = layout.keymap.get();
    if (keymap == nullptr) return false;
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= xkb_keymap_max_keycode(keymap); ++keycode) {
        xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, keycode, 0);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* symbols = nullptr;
            int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, level, &symbols);
            for (int i = 0; i < count; ++i)
                if (symbols[i] == keysym && found(keycode, level)) return true;
        }
    }
    return false;
}

}  // namespace

bool follow_layout(wayland::Connection& connection, Layout& layout, std::string& why) {
    if (!connection.seat || (connection.seat_capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0) {
        why = messages::gnome_no_keyboard.french;
        return false;
    }
    // on_keymap compiles with this context, so it must exist before the listener is added.
    layout.context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!layout.context) {
        why = messages::wayland_xkbcommon_failed.french;
        return false;
    }
    layout.keyboard.reset(wl_seat_get_keyboard(connection.seat.get()));
    wl_keyboard_add_listener(layout.keyboard.get(), &keymap_listener, &layout);
    if (!wayland::round_trip(connection, why)) return false;
    if (!layout.keymap) {
        why = messages::gnome_no_keyboard.french;
        return false;
    }
    return true;
}

bool layout_has(const Layout& layout, xkb_keysym_t keysym) {
    return find_keysym(layout, keysym, [](xkb_keycode_t, xkb_level_index_t) { return true; });
}

uint32_t key_giving(const Layout& layout, xkb_keysym_t keysym) {
    uint32_t found = 0;
    find_keysym(layout, keysym, [&](xkb_keycode_t keycode, xkb_level_index_t level) {
        // A refused level lets the search go on: a keysym at level 2 of keycode 24 and level 0 of
        // keycode 38 gives 38 - 8 = 30.
        if (level > 1) return false;
        found = keycode - 8;
        return true;
    });
    return found;
}

std::u32string key_characters(const Layout& layout, xkb_keycode_t keycode) {
    std::u32string out;
    if (!layout.keymap) return out;
    const xkb_keysym_t* symbols = nullptr;
    int count = xkb_keymap_key_get_syms_by_level(layout.keymap.get(), keycode, 0, 0, &symbols);
    // Keysyms without a character, such as Shift, convert to 0 and are left out.
    for (int i = 0; i < count; ++i)
        if (uint32_t character = xkb_keysym_to_utf32(symbols[i]); character != 0) out += static_cast<char32_t>(character);
    return out;
}

}  // namespace gnome
