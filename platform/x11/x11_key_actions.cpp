#include "platform/x11/x11_key_actions.h"

#include "platform/x11/x11_fake_keys.h"
#include "platform/x11/x11_keymap_restore.h"
#include "platform/x11/x11_text_typing.h"

namespace x11 {

platform::PostFailure send_key_action(Desktop& desktop, xcb_keycode_t keycode, bool down,
                                      const std::optional<std::u16string>& text) {
    xcb_connection_t* connection = desktop.connection();
    if (!text) {
        send_key(connection, keycode, down);
        return std::nullopt;
    }
    if (!down) return std::nullopt;
    type_characters(connection, desktop.keyboard, desktop.flag_keys, desktop.spare_keys, *text);
    if (desktop.spare_keys.any_bound()) restore_spare_keys_when_quiet(desktop.spare_keys.restore_due);
    return std::nullopt;
}

}  // namespace x11
