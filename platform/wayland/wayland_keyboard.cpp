#include "platform/wayland/wayland_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/keyboard_layout.h"
#include "platform/messages.h"
#include "platform/wayland/wayland_delivery.h"
#include "platform/wayland/wayland_flag_keys.h"

namespace wayland {

namespace {

constexpr std::chrono::milliseconds first_keyboard_grace{100};

// The protocol numbers keys as the kernel does: keycode - 8.
uint32_t evdev_code(xkb_keycode_t keycode) { return keycode - 8; }

// The compositor reads the keymap from a file: one in memory, with its NUL.
bool send_keymap(KeyboardDevice& keyboard) {
    int fd = memfd_create("morvik-keymap", MFD_CLOEXEC);
    if (fd < 0) return false;
    const std::string& text = keyboard.keymap.text;
    size_t size = text.size() + 1;
    // A failed write returns -1, which the cast turns into the largest size_t, so it and a short
    // write both fail this comparison and no keymap is sent.
    bool written = static_cast<size_t>(write(fd, text.c_str(), size)) == size;
    // libwayland sends a copy of the descriptor: ours may go at once.
    if (written)
        zwp_virtual_keyboard_v1_keymap(keyboard.device.get(), WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<uint32_t>(size));
    close(fd);
    return written;
}

// A letter key normally sends no modifiers event, while Shift going down does: its mask goes from
// 0 to 1. always skips the comparison, for a keymap new to the compositor, where equal numbers
// prove nothing.
void send_modifiers_if_changed(KeyboardDevice& keyboard, bool always) {
    uint32_t now[4] = {
        xkb_state_serialize_mods(keyboard.state.get(), XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(keyboard.state.get(), XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(keyboard.state.get(), XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(keyboard.state.get(), XKB_STATE_LAYOUT_EFFECTIVE),
    };
    if (!always && std::equal(now, now + 4, keyboard.sent_modifiers)) return;
    zwp_virtual_keyboard_v1_modifiers(keyboard.device.get(), now[0], now[1], now[2], now[3]);
    std::copy(now, now + 4, keyboard.sent_modifiers);
}

// A state for the keymap as it now is, with every key that is down pressed in it again.
void renew_state(KeyboardDevice& keyboard) {
    // A state is tied to the keymap it was made from, so a new keymap needs a new state. It starts
    // with nothing pressed or locked, hence the replay below.
    keyboard.state.reset(xkb_state_new(keyboard.keymap.keymap.get()));
    for (const std::vector<xkb_keycode_t>* keys : {&keyboard.flag_keys, &keyboard.pressed})
        for (xkb_keycode_t keycode : *keys) xkb_state_update_key(keyboard.state.get(), keycode, XKB_KEY_DOWN);
    for (const KeyboardDevice::KeysymDown& held : keyboard.keysyms_down) {
        if (held.shift != 0) xkb_state_update_key(keyboard.state.get(), held.shift, XKB_KEY_DOWN);
        xkb_state_update_key(keyboard.state.get(), held.keycode, XKB_KEY_DOWN);
    }
    // The index is built for no locked modifier; if a replayed key locks one, current_index sees
    // the masks differ and builds it again.
    keyboard.index = index_keys(keyboard.keymap.keymap.get(), 0);
    keyboard.index_locked = 0;
}

// One key event and the modifier state it leaves. A key goes down in our
// state, also where the compositor switched our keyboard to another group.
void key_event(KeyboardDevice& keyboard, xkb_keycode_t keycode, bool down) {
    if (down) send_modifiers_if_changed(keyboard, true);
    zwp_virtual_keyboard_v1_key(keyboard.device.get(), event_time(), evdev_code(keycode),
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(keyboard.state.get(), keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    send_modifiers_if_changed(keyboard, false);
}

// Keeps keys as a set in order of pressing: a second down adds no entry, and an up for a key not
// listed does nothing.
void note(std::vector<xkb_keycode_t>& keys, xkb_keycode_t keycode, bool down) {
    auto at = std::find(keys.begin(), keys.end(), keycode);
    if (down && at == keys.end()) keys.push_back(keycode);
    if (!down && at != keys.end()) keys.erase(at);
}

// The keymap as it now is goes to the compositor, with a state for it and the
// modifiers that this makes (the compositor's state starts afresh with a
// keymap); clients have it before any key that follows. From the
// compositor's answer on, until it announces another, keys are read with it.
platform::PostFailure send_new_keymap(Connection& connection, KeyboardDevice& keyboard) {
    renew_state(keyboard);
    if (!send_keymap(keyboard))
        return std::string(messages::wayland_layout_not_sent.french);
    send_modifiers_if_changed(keyboard, true);
    std::string why;
    if (!round_trip(connection, why, [&keyboard] { keyboard.seat.ours_in_place = true; })) return why;
    return std::nullopt;
}

// Waits until the compositor has handled the keys sent, which went down on
// another keymap than ours when that was the last one it announced by then.
platform::PostFailure presses_delivered(Connection& connection, KeyboardDevice& keyboard) {
    bool read_with_ours = true;
    std::string why;
    if (!round_trip(connection, why, [&] { read_with_ours = keyboard.seat.ours_in_place; })) return why;
    if (!read_with_ours) return std::string(messages::layout_changed.french);
    return std::nullopt;
}

// Lets go of a key pressed for a keysym, and of the Shift pressed for it.
platform::PostFailure release_keysym(Connection& connection, KeyboardDevice& keyboard,
                                     std::vector<KeyboardDevice::KeysymDown>::iterator held) {
    KeyboardDevice::KeysymDown released = *held;
    keyboard.keysyms_down.erase(held);
    key_event(keyboard, released.keycode, false);
    if (released.shift != 0) key_event(keyboard, released.shift, false);
    return delivered(connection);
}

// The keys of our own of old whose keysym the layout of next lacks, bound in
// next too: text typed across a switch of layouts keeps its keys. Those that
// do not fit are bound again when needed.
void keep_extra_keys(xkb_context* context, const OwnKeymap& old, OwnKeymap& next) {
    KeyIndex index = index_keys(next.keymap.get(), 0);
    std::vector<xkb_keysym_t> missing;
    for (const auto& [keycode, keysym] : old.extras)
        if (index.find(keysym) == index.end()) missing.push_back(keysym);
    (void)add_extra_keys(context, next, missing);
}

}  // namespace

platform::PostFailure look_at_user_layout(Connection& connection, KeyboardDevice& keyboard) {
    if (platform::PostFailure failure = delivered(connection)) return failure;
    return follow_user_layout(connection, keyboard);
}

platform::PostFailure follow_user_layout(Connection& connection, KeyboardDevice& keyboard) {
    SeatKeymaps& seat = keyboard.seat;
    if (seat.ours_in_place && !seat.announced.keymap) return std::nullopt;
    if (seat.announced.keymap) {
        UserKeymap layout = std::move(seat.announced);
        seat.announced = {};
        OwnKeymap next = own_keymap(keyboard.context.get(), layout.keymap.get());
        if (next.keymap) {
            keep_extra_keys(keyboard.context.get(), keyboard.keymap, next);
            keyboard.keymap = std::move(next);
            keyboard.layout_source = layout.source;
            seat.layout_text = std::move(layout.text);
            ++keyboard.layouts_followed;
        }
    }
    return send_new_keymap(connection, keyboard);
}

// Locks change what a key gives (with Caps Lock on, a plain letter key gives the capital), so an
// index holds for one locked mask. The reference is to keyboard.index itself: look up again after
// make_keys_for.
const KeyIndex& current_index(KeyboardDevice& keyboard) {
    xkb_mod_mask_t locked = xkb_state_serialize_mods(keyboard.state.get(), XKB_STATE_MODS_LOCKED);
    if (locked != keyboard.index_locked) {
        keyboard.index = index_keys(keyboard.keymap.keymap.get(), locked);
        keyboard.index_locked = locked;
    }
    return keyboard.index;
}

KeyboardRef open_keyboard(Connection& connection, std::string& why) {
    auto keyboard = std::make_unique<KeyboardDevice>();
    keyboard->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!keyboard->context) {
        why = messages::wayland_xkbcommon_failed.french;
        return nullptr;
    }
    UserKeymap user = user_keymap(connection, keyboard->context.get(), why);
    if (!user.keymap) return nullptr;
    keyboard->layout_source = user.source;
    keyboard->keymap = own_keymap(keyboard->context.get(), user.keymap.get());
    if (!keyboard->keymap.keymap) {
        why = messages::wayland_layout_not_taken.french;
        return nullptr;
    }
    bool seat_had_keyboard = (connection.seat_capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    keyboard->device.reset(zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
        connection.virtual_keyboard_manager.get(), connection.seat.get()));
    if (platform::PostFailure failure = send_new_keymap(connection, *keyboard)) {
        why = *failure;
        return nullptr;
    }
    // The seat has a keyboard now, ours at least. A new wl_keyboard gets the
    // keymap of the seat's keyboard at once: ours, unless another keyboard
    // was used since.
    if ((connection.seat_capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0) {
        keyboard->seat.context = keyboard->context.get();
        keyboard->seat.layout_text = std::move(user.text);
        listen_to_seat_keymaps(connection, keyboard->seat);
        if (!round_trip(connection, why)) return nullptr;
    }
    // A seat without a keyboard until ours came (no device of the user's):
    // clients learn of the new capability now and only then ask for their
    // keyboard; keys sent before that would be lost to them. Nothing tells us
    // when they have, so they get a moment.
    if (!seat_had_keyboard) std::this_thread::sleep_for(first_keyboard_grace);
    return keyboard;
}

platform::PostFailure press_key(Connection& connection, KeyboardDevice& keyboard, xkb_keycode_t keycode, bool down) {
    if (!down) {
        note(keyboard.pressed, keycode, false);
        key_event(keyboard, keycode, false);
        return delivered(connection);
    }
    if (platform::PostFailure failure = follow_user_layout(connection, keyboard)) return failure;
    note(keyboard.pressed, keycode, true);
    key_event(keyboard, keycode, true);
    return presses_delivered(connection, keyboard);
}

platform::PostFailure hold_flags(Connection& connection, KeyboardDevice& keyboard, uint64_t mask) {
    // Only keys that go down need our keymap; no flag wanted only lets go.
    if (mask != 0)
        if (platform::PostFailure failure = follow_user_layout(connection, keyboard)) return failure;
    std::vector<xkb_keycode_t> wanted = flag_keycodes(current_index(keyboard), mask);
    // A modifier key that is down as a key in its own right (keydown shift)
    // already holds its modifier, and stays down when the flags change.
    std::erase_if(wanted, [&keyboard](xkb_keycode_t keycode) {
        return std::find(keyboard.pressed.begin(), keyboard.pressed.end(), keycode) != keyboard.pressed.end();
    });
    std::vector<xkb_keycode_t> held = keyboard.flag_keys;
    bool released = false;
    bool pressed = false;
    for (xkb_keycode_t keycode : held)
        if (std::find(wanted.begin(), wanted.end(), keycode) == wanted.end()) {
            note(keyboard.flag_keys, keycode, false);
            key_event(keyboard, keycode, false);
            released = true;
        }
    for (xkb_keycode_t keycode : wanted)
        if (std::find(keyboard.flag_keys.begin(), keyboard.flag_keys.end(), keycode) == keyboard.flag_keys.end()) {
            note(keyboard.flag_keys, keycode, true);
            key_event(keyboard, keycode, true);
            pressed = true;
        }
    // Flags as they were cost no round trip: most events change none.
    if (pressed) return presses_delivered(connection, keyboard);
    return released ? delivered(connection) : std::nullopt;
}

// Each keysym's key goes up before the Shift pressed for it. The other lists are walked backwards,
// so after Control then C the C goes up first; flag keys come last, after the keys they modify.
platform::PostFailure release_everything(Connection& connection, KeyboardDevice& keyboard) {
    for (const KeyboardDevice::KeysymDown& held : keyboard.keysyms_down) {
        key_event(keyboard, held.keycode, false);
        if (held.shift != 0) key_event(keyboard, held.shift, false);
    }
    keyboard.keysyms_down.clear();
    for (std::vector<xkb_keycode_t>* keys : {&keyboard.pressed, &keyboard.flag_keys}) {
        for (auto at = keys->rbegin(); at != keys->rend(); ++at) key_event(keyboard, *at, false);
        keys->clear();
    }
    return delivered(connection);
}

xkb_keysym_t keysym_from_name(const char* name) { return xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS); }

platform::PostFailure make_keys_for(Connection& connection, KeyboardDevice& keyboard,
                                    const std::vector<xkb_keysym_t>& wanted, const std::vector<xkb_keysym_t>& also) {
    if (platform::PostFailure failure = follow_user_layout(connection, keyboard)) return failure;
    const KeyIndex& index = current_index(keyboard);
    std::vector<xkb_keysym_t> missing;
    for (xkb_keysym_t keysym : wanted)
        if (index.find(keysym) == index.end()) missing.push_back(keysym);
    if (missing.empty()) return std::nullopt;
    for (xkb_keysym_t keysym : also)
        if (index.find(keysym) == index.end() && std::find(missing.begin(), missing.end(), keysym) == missing.end())
            missing.push_back(keysym);
    if (!add_extra_keys(keyboard.context.get(), keyboard.keymap, missing))
        return std::string(messages::wayland_keys_not_added.french);
    return send_new_keymap(connection, keyboard);
}

KeyChoice key_for_keysym(Connection& connection, KeyboardDevice& keyboard, xkb_keysym_t keysym, std::string& why) {
    if (platform::PostFailure failure = make_keys_for(connection, keyboard, {keysym})) {
        why = *failure;
        return {};
    }
    const KeyIndex& index = current_index(keyboard);
    auto found = index.find(keysym);
    if (found == index.end()) {
        why = messages::wayland_no_key_for_symbol.french;
        return {};
    }
    return found->second;
}

platform::PostFailure press_keysym(Connection& connection, KeyboardDevice& keyboard, xkb_keysym_t keysym, bool down) {
    auto held = std::find_if(keyboard.keysyms_down.begin(), keyboard.keysyms_down.end(),
                             [keysym](const KeyboardDevice::KeysymDown& entry) { return entry.keysym == keysym; });
    if (!down && held != keyboard.keysyms_down.end()) return release_keysym(connection, keyboard, held);
    std::string why;
    KeyChoice choice = key_for_keysym(connection, keyboard, keysym, why);
    if (choice.keycode == 0) return why;
    if (!down) {
        key_event(keyboard, choice.keycode, false);
        return delivered(connection);
    }
    xkb_keycode_t shift = 0;
    xkb_mod_index_t shift_index = xkb_keymap_mod_get_index(keyboard.keymap.keymap.get(), XKB_MOD_NAME_SHIFT);
    if (choice.shift && xkb_state_mod_index_is_active(keyboard.state.get(), shift_index, XKB_STATE_MODS_DEPRESSED) <= 0) {
        shift = shift_keycode(current_index(keyboard));
        key_event(keyboard, shift, true);
    }
    keyboard.keysyms_down.push_back({keysym, choice.keycode, shift});
    key_event(keyboard, choice.keycode, true);
    platform::PostFailure failure = presses_delivered(connection, keyboard);
    // A key read with another keymap goes back up at once: no command that
    // failed keeps it.
    if (failure && *failure == messages::layout_changed.french)
        (void)release_keysym(connection, keyboard, keyboard.keysyms_down.end() - 1);
    return failure;
}

// A fresh state leaves out the keys and locks of keyboard.state. Return gives U+000D, while a key
// without a character, such as Shift, gives 0 and so an empty string.
std::u32string key_characters(const KeyboardDevice& keyboard, xkb_keycode_t keycode) {
    XkbStateRef bare(xkb_state_new(keyboard.keymap.keymap.get()));
    uint32_t character = xkb_state_key_get_utf32(bare.get(), keycode);
    if (character == 0) return {};
    return std::u32string(1, static_cast<char32_t>(character));
}

}  // namespace wayland
