// Owning what xkbcommon hands back. The installed X11 program reaches these
// functions through its keyboard module (platform/x11/x11_keyboard_libraries.h),
// the Wayland module and the tests through the library itself.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace platform {

struct XkbDeleter {
    void operator()(xkb_context* context) const noexcept { xkb_context_unref(context); }
    void operator()(xkb_keymap* keymap) const noexcept { xkb_keymap_unref(keymap); }
    void operator()(xkb_state* state) const noexcept { xkb_state_unref(state); }
};
using XkbContextRef = std::unique_ptr<xkb_context, XkbDeleter>;
using XkbKeymapRef = std::unique_ptr<xkb_keymap, XkbDeleter>;
using XkbStateRef = std::unique_ptr<xkb_state, XkbDeleter>;

}  // namespace platform
