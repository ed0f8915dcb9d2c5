// Key events of the event services on X.
#include <xkbcommon/xkbcommon.h>

#include "input/platform_events.h"
#include "platform/x11/x11_event.h"
#include "platform/x11/x11_key_codes.h"

namespace platform {

EventRef create_key_event(EventSource*, uint16_t virtual_key, bool down) {
    // A virtual key with no PC key makes no event, as a failed creation does.
    xcb_keycode_t keycode = x11::keycode_for_virtual_key(virtual_key);
    if (keycode == 0) return nullptr;
    return EventRef(new Event{KeyAction{keycode, down, std::nullopt, 0, {}}, std::nullopt, 0});
}

bool is_key_name(const char* name) { return xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS) != XKB_KEY_NoSymbol; }

EventRef create_named_key_event(EventSource*, const char* name, bool down) {
    xkb_keysym_t keysym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
    if (keysym == XKB_KEY_NoSymbol) return nullptr;
    return EventRef(new Event{KeyAction{0, down, std::nullopt, keysym, {}}, std::nullopt, 0});
}

void set_unicode_string(Event& event, const char16_t* units, size_t count) {
    if (auto* key = std::get_if<KeyAction>(&event.action)) key->text.emplace(units, count);
}

void set_text_ahead(Event& event, const char16_t* units, size_t count) {
    if (auto* key = std::get_if<KeyAction>(&event.action)) key->ahead.assign(units, count);
}

}  // namespace platform
