// Key events of the event services on X.
#include "input/platform_events.h"
#include "platform/x11/x11_event.h"
#include "platform/x11/x11_key_codes.h"

namespace platform {

EventRef create_key_event(EventSource*, uint16_t virtual_key, bool down) {
    // A virtual key with no PC key makes no event, as a failed creation does.
    xcb_keycode_t keycode = x11::keycode_for_virtual_key(virtual_key);
    if (keycode == 0) return nullptr;
    return EventRef(new Event{KeyAction{keycode, down, std::nullopt}, std::nullopt, 0});
}

void set_unicode_string(Event& event, const char16_t* units, size_t count) {
    if (auto* key = std::get_if<KeyAction>(&event.action)) key->text.emplace(units, count);
}

}  // namespace platform
