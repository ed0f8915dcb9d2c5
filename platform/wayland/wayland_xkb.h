// Owning what xkbcommon hands back.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace wayland {

// One deleter type serves all three aliases below: overload resolution picks the matching unref,
// so each pointer gives up one reference and the object lives on while others remain.
struct XkbDeleter {
    void operator()(xkb_context* context) const noexcept { xkb_context_unref(context); }
    void operator()(xkb_keymap* keymap) const noexcept { xkb_keymap_unref(keymap); }
    void operator()(xkb_state* state) const noexcept { xkb_state_unref(state); }
};
using XkbContextRef = std::unique_ptr<xkb_context, XkbDeleter>;
using XkbKeymapRef = std::unique_ptr<xkb_keymap, XkbDeleter>;
using XkbStateRef = std::unique_ptr<xkb_state, XkbDeleter>;

}  // namespace wayland
