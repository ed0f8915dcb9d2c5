/*
 * Gets the user's keymap in up to two tries. seat_keymap() makes a short-lived wl_keyboard whose
 * on_keymap callback copies the compositor's text into a local SeatKeymap during one round trip.
 * user_keymap() compiles that text and, when there is none or it does not compile, builds a keymap
 * from names instead.
 */
#include "platform/wayland/wayland_user_keymap.h"

#include <sys/mman.h>
#include <unistd.h>

namespace wayland {

namespace {

struct SeatKeymap {
    std::string text;
    bool received = false;
};

void on_keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto& keymap = *static_cast<SeatKeymap*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            // The text ends with a NUL, which the size counts.
            const char* text = static_cast<const char*>(mapped);
            // A size of 4 holding "abc" and a NUL gives "abc"; without the NUL all the bytes are
            // kept.
            keymap.text.assign(text, text[size - 1] == '\0' ? size - 1 : size);
            keymap.received = true;
            munmap(mapped, size);
        }
    }
    // The descriptor belongs to the receiver, so it is closed even when the format is refused or
    // the mapping fails.
    close(fd);
}

// These events are ignored, but need handlers: libwayland aborts when an event finds a null entry
// in the listener.
void on_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void on_leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void on_key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void on_repeat_info(void*, wl_keyboard*, int32_t, int32_t) {}

constexpr wl_keyboard_listener keyboard_listener{on_keymap, on_enter, on_leave, on_key, on_modifiers, on_repeat_info};

// The compositor sends a new wl_keyboard the keymap of the seat's keyboard at once.
SeatKeymap seat_keymap(Connection& connection, std::string& why) {
    SeatKeymap keymap;
    if (!connection.seat || (connection.seat_capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0) return keymap;
    // Declared after keymap, so it is destroyed first and no callback can write to a SeatKeymap
    // that is gone.
    Owned<wl_keyboard> keyboard(wl_seat_get_keyboard(connection.seat.get()));
    wl_keyboard_add_listener(keyboard.get(), &keyboard_listener, &keymap);
    // Text from a failed round trip is dropped, which sends user_keymap() to the names; why may
    // then hold a message although a keymap is returned.
    if (!round_trip(connection, why)) keymap.received = false;
    return keymap;
}

}  // namespace

UserKeymap user_keymap(Connection& connection, xkb_context* context, std::string& why) {
    UserKeymap user;
    SeatKeymap seat = seat_keymap(connection, why);
    if (seat.received) {
        user.keymap.reset(xkb_keymap_new_from_string(context, seat.text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                     XKB_KEYMAP_COMPILE_NO_FLAGS));
        user.source = KeymapSource::compositor;
        if (user.keymap) return user;
    }
    // Names left empty are read by xkbcommon from the environment.
    user.keymap.reset(xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
    user.source = KeymapSource::environment;
    if (!user.keymap) why = "Impossible de compiler la disposition du clavier (variables XKB_DEFAULT_*).";
    return user;
}

}  // namespace wayland
