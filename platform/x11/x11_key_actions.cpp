#include "platform/x11/x11_key_actions.h"

#include "platform/x11/x11_fake_keys.h"
#include "platform/x11/x11_keymap_restore.h"
#include "platform/x11/x11_text_typing.h"

namespace x11 {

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

}  // namespace x11
