// The two permissions, as X has them: input may be posted where the display
// offers XTEST, the screen may be captured where its root window can be read.
// X asks the user nothing, so the prompts have nothing to do.
#include "input/platform_events.h"
#include "platform/x11/x11_desktop.h"

namespace platform {

bool accessibility_trusted() {
    bool trusted = false;
    x11::with_desktop([&](x11::Desktop& desktop) { trusted = desktop.has_xtest; });
    return trusted;
}

void prompt_accessibility() {}

bool screen_capture_allowed() {
    bool readable = false;
    x11::with_desktop([&](x11::Desktop& desktop) {
        xcb_connection_t* connection = desktop.connection();
        x11::Reply<xcb_get_image_reply_t> pixel(xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, desktop.display.screen->root, 0, 0, 1, 1, ~0u),
            nullptr));
        readable = pixel != nullptr;
    });
    return readable;
}

void request_screen_capture() {}

}  // namespace platform
