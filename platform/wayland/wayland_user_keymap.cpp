/*
 * Finds the layout that the user types with and follows it while the seat's keymaps change. A
 * short-lived wl_keyboard fetches the compositor's current keymap; one that does not compile or
 * leaves letter keys empty is dropped, and xkbcommon's own choice from the environment takes its
 * place. A second, lasting wl_keyboard records later announcements in a SeatKeymaps: whether our
 * keymap is in force, and which other layout came last. Both listeners get their text through
 * keymap_text, which also closes the descriptor.
 */
#include "platform/wayland/wayland_user_keymap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "platform/messages.h"
#include "platform/wayland/wayland_keymap.h"

namespace wayland {

namespace {

// The keymap of text, when it is a keyboard's layout; else none.
UserKeymap layout_of(xkb_context* context, std::string text) {
    UserKeymap layout;
    layout.keymap.reset(
        xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    // An empty UserKeymap is the refusal that callers test for through keymap; source and text are
    // filled in only for a keymap that passed.
    if (!layout.keymap || !is_keyboard_layout(layout.keymap.get())) return {};
    layout.source = KeymapSource::compositor;
    layout.text = std::move(text);
    return layout;
}

// These handlers do nothing but must exist: libwayland aborts the process when an event arrives
// whose listener entry is null.
void on_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void on_leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void on_key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_repeat_info(void*, wl_keyboard*, int32_t, int32_t) {}

void on_seat_keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    // An unreadable keymap leaves the earlier value alone, so the last readable one of the round
    // trip wins.
    if (std::optional<std::string> text = keymap_text(format, fd, size))
        *static_cast<std::optional<std::string>*>(data) = std::move(text);
}

constexpr wl_keyboard_listener seat_keymap_listener{on_seat_keymap, on_enter,     on_leave,
                                                    on_key,         on_modifiers, on_repeat_info};

// The compositor sends a new wl_keyboard the keymap of the seat's keyboard at once.
std::optional<std::string> seat_keymap(Connection& connection, std::string& why) {
    std::optional<std::string> text;
    // Asking a seat that never had a keyboard for one is a protocol error, which would end the
    // whole connection. None here sends user_keymap to the environment's layout.
    if (!connection.seat || (connection.seat_capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0) return text;
    Owned<wl_keyboard> keyboard(wl_seat_get_keyboard(connection.seat.get()));
    wl_keyboard_add_listener(keyboard.get(), &seat_keymap_listener, &text);
    // The listener writes into the local text during this round trip; text is declared before
    // keyboard so that it outlives the proxy that points to it.
    if (!round_trip(connection, why)) text.reset();
    return text;
}

void on_announced_keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto& keymaps = *static_cast<SeatKeymaps*>(data);
    std::optional<std::string> text = keymap_text(format, fd, size);
    KeymapOwner owner = text ? keymap_owner(*text) : KeymapOwner::other;
    // Set before the early returns, because an unreadable keymap or one of another process also
    // means that ours is no longer in place.
    keymaps.ours_in_place = owner == KeymapOwner::this_process;
    // Another process of ours took the seat: its keymap holds keys of its own.
    if (!text || owner != KeymapOwner::other) return;
    // The user is back on the layout that our keymap already holds, so a layout remembered from an
    // earlier switch no longer applies.
    if (*text == keymaps.layout_text) {
        keymaps.announced = {};
        return;
    }
    // A keymap that is no full layout leaves announced as it was.
    if (UserKeymap layout = layout_of(keymaps.context, std::move(*text)); layout.keymap)
        keymaps.announced = std::move(layout);
}

constexpr wl_keyboard_listener announced_keymap_listener{on_announced_keymap, on_enter,     on_leave,
                                                         on_key,              on_modifiers, on_repeat_info};

}  // namespace

std::optional<std::string> keymap_text(uint32_t format, int32_t fd, uint32_t size) {
    std::optional<std::string> text;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        // The protocol asks for a private mapping from wl_keyboard version 7 on. The test for size
        // above 0 also keeps size - 1 below from wrapping around.
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            // The text ends with a NUL, which the size counts.
            const char* start = static_cast<const char*>(mapped);
            // With size 5 and a NUL as the fifth byte the string gets 4 characters; without that
            // NUL it gets all 5.
            text.emplace(start, start[size - 1] == '\0' ? size - 1 : size);
            munmap(mapped, size);
        }
    }
    // Reached for a refused format and a failed mapping too, since the descriptor is ours in each
    // case and would otherwise leak with every announcement.
    close(fd);
    return text;
}

bool is_keyboard_layout(xkb_keymap* keymap) {
    // Q to P, A to L, Z to M on a PC keyboard, as xkbcommon numbers keys (evdev + 8).
    constexpr std::pair<xkb_keycode_t, xkb_keycode_t> letter_rows[] = {{24, 33}, {38, 46}, {52, 58}};
    for (auto [first, last] : letter_rows)
        for (xkb_keycode_t keycode = first; keycode <= last; ++keycode) {
            const xkb_keysym_t* symbols = nullptr;
            // Level 0 of layout 0 is the key without Shift in the first group. The rows make 10 +
            // 9 + 7 = 26 keys, and a single one without a symbol refuses the keymap.
            if (xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &symbols) <= 0) return false;
        }
    return true;
}

UserKeymap user_keymap(Connection& connection, xkb_context* context, std::string& why) {
    if (std::optional<std::string> seat = seat_keymap(connection, why)) {
        if (UserKeymap layout = layout_of(context, std::move(*seat)); layout.keymap) return layout;
    }
    // Names left empty are read by xkbcommon from the environment.
    UserKeymap user;
    user.keymap.reset(xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!user.keymap) {
        why = messages::wayland_layout_uncompilable.french;
        return user;
    }
    // xkbcommon allocates this string with malloc, hence free as the deleter. When it cannot write
    // the keymap, the keymap is still returned, with an empty text.
    std::unique_ptr<char, decltype(&free)> text(xkb_keymap_get_as_string(user.keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1),
                                                &free);
    if (text) user.text = text.get();
    return user;
}

void listen_to_seat_keymaps(Connection& connection, SeatKeymaps& keymaps) {
    // The listener keeps the address of keymaps, so the object must neither move nor die while
    // keyboard can still get events. Its context must be set before events are dispatched, as
    // announced layouts are compiled with it.
    keymaps.keyboard.reset(wl_seat_get_keyboard(connection.seat.get()));
    wl_keyboard_add_listener(keymaps.keyboard.get(), &announced_keymap_listener, &keymaps);
}

}  // namespace wayland
