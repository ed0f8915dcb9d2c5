// The keyboard layout of the key commands' character map: what each key types
// with no modifier in the group in effect, read from the keymap of the
// keyboard that our key events go through.
#include <xkbcommon/xkbcommon.h>

#include "input/platform_events.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_key_codes.h"
#include "platform/x11/x11_keyboard_state.h"
#include "platform/x11/x11_unicode.h"

namespace platform {

struct KeyboardLayout {
    x11::XkbKeymapRef keymap;
    x11::XkbStateRef state;  // only its group matters
};

void KeyboardLayoutDeleter::operator()(KeyboardLayout* layout) const noexcept { delete layout; }

KeyboardLayoutRef copy_keyboard_layout() {
    KeyboardLayoutRef layout;
    x11::with_desktop([&](x11::Desktop& desktop) {
        xkb_keymap* keymap = x11::xtest_keymap(desktop.connection(), desktop.keyboard);
        if (keymap == nullptr) return;
        x11::KeyboardState server = x11::query_keyboard_state(desktop.connection());
        // The group alone: the base level is the one with no modifier.
        x11::KeyboardState group_only;
        group_only.base_group = server.base_group;
        group_only.latched_group = server.latched_group;
        group_only.locked_group = server.locked_group;
        x11::XkbStateRef state = x11::state_for(keymap, group_only);
        if (!state) return;
        layout.reset(new KeyboardLayout{x11::XkbKeymapRef(xkb_keymap_ref(keymap)), std::move(state)});
    });
    return layout;
}

std::u16string key_characters(const KeyboardLayout& layout, uint16_t virtual_key) {
    xcb_keycode_t keycode = x11::keycode_for_virtual_key(virtual_key);
    if (keycode == 0) return {};
    xkb_layout_index_t group = xkb_state_key_get_layout(layout.state.get(), keycode);
    if (group == XKB_LAYOUT_INVALID) return {};
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(layout.keymap.get(), keycode, group, 0, &syms) < 1) return {};
    return x11::utf16_of(xkb_keysym_to_utf32(syms[0]));
}

}  // namespace platform
