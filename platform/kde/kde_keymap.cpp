/*
 * Receives the compositor's keymap through a wl_keyboard listener, compiles it and indexes its
 * keys by keysym for one group. A new keymap and a change of group both rebuild the index and bump
 * generation, so that a holder of older lookups can notice. The listener keeps the address of the
 * CompositorKeymap, so that object must stay in place for as long as its keyboard exists.
 */
#include "platform/kde/kde_keymap.h"

#include <sys/mman.h>
#include <unistd.h>

#include "platform/messages.h"

namespace kde {

namespace {

void index_group(CompositorKeymap& keymap) {
    keymap.index = platform::index_keys<uint32_t>(keymap.keymap.get(), platform::KeyboardState{.locked_group = keymap.group},
                                                  [](xkb_keycode_t) { return true; });
}

void take_keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto& keymap = *static_cast<CompositorKeymap*>(data);
    // A size of 0 must not get past here: text[size - 1] below would wrap around.
    void* mapped = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0
                       ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                       : MAP_FAILED;
    // The descriptor is ours to close on every path; the mapping stays valid without it.
    close(fd);
    if (mapped == MAP_FAILED) return;
    // The text ends with a NUL, which the size counts.
    const char* text = static_cast<const char*>(mapped);
    platform::XkbKeymapRef compiled(xkb_keymap_new_from_buffer(keymap.context.get(), text,
                                                               text[size - 1] == '\0' ? size - 1 : size,
                                                               XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    munmap(mapped, size);
    // A keymap that does not compile leaves the previous one, its index and its generation as they
    // were.
    if (!compiled) return;
    keymap.keymap = std::move(compiled);
    // Groups count from 0: if group 2 was in use and the new keymap has two layouts, lookups go
    // back to group 0.
    if (keymap.group >= xkb_keymap_num_layouts(keymap.keymap.get())) keymap.group = 0;
    index_group(keymap);
    ++keymap.generation;
}

// libwayland aborts on an event whose listener slot is null, so the events not used here still
// need handlers.
void on_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void on_leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void on_key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_repeat_info(void*, wl_keyboard*, int32_t, int32_t) {}

constexpr wl_keyboard_listener keymap_listener{take_keymap, on_enter, on_leave, on_key, on_modifiers, on_repeat_info};

}  // namespace

bool listen_to_keymap(wayland::Connection& connection, CompositorKeymap& keymap, std::string& why) {
    keymap.context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!keymap.context) {
        why = messages::wayland_xkbcommon_failed.french;
        return false;
    }
    keymap.keyboard.reset(wl_seat_get_keyboard(connection.seat.get()));
    // Added before the round trip, so that take_keymap can run while it waits.
    wl_keyboard_add_listener(keymap.keyboard.get(), &keymap_listener, &keymap);
    if (!wayland::round_trip(connection, why)) return false;
    if (keymap.keymap) return true;
    why = messages::kde_no_keymap.french;
    return false;
}

void use_group(CompositorKeymap& keymap, xkb_layout_index_t group) {
    if (!keymap.keymap) return;
    if (group >= xkb_keymap_num_layouts(keymap.keymap.get())) group = 0;
    // follow_layout may call this at each key event, so an unchanged group costs no new index and
    // keeps the generation.
    if (group == keymap.group) return;
    keymap.group = group;
    index_group(keymap);
    ++keymap.generation;
}

xkb_layout_index_t group_count(const CompositorKeymap& keymap) {
    return keymap.keymap ? xkb_keymap_num_layouts(keymap.keymap.get()) : 0;
}

KeyChoice key_for(const CompositorKeymap& keymap, xkb_keysym_t keysym) {
    auto found = keymap.index.find(keysym);
    return found != keymap.index.end() ? found->second : KeyChoice{};
}

std::u32string key_characters(const CompositorKeymap& keymap, xkb_keycode_t keycode) {
    std::u32string characters;
    platform::XkbStateRef state = platform::state_for(keymap.keymap.get(), {.locked_group = keymap.group});
    if (!state) return characters;
    if (uint32_t character = xkb_state_key_get_utf32(state.get(), keycode); character != 0)
        characters.push_back(static_cast<char32_t>(character));
    return characters;
}

}  // namespace kde
