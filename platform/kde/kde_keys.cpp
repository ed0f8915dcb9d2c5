/*
 * Turns modifier flags, keysyms, key codes and whole texts into evdev key events, looking keys up
 * in the desktop's current keymap. For text, plan() first splits it into runs of keys and runs to
 * paste, then type_text sends them in order through tap() or paste_text(). Keys that stay down are
 * recorded: press_code and press_keysym use command_presses, hold_flags uses flag_keys and
 * flags_held, and let_go_of later releases a list of presses. Taps are not recorded, as they send
 * their own releases. Since lookups depend on the group in use, post_key calls follow_layout
 * before coming here.
 */
#include "platform/kde/kde_keys.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kde/kde_clipboard.h"
#include "platform/kde/kde_fake_input.h"
#include "platform/linux/shared/flag_keys.h"
#include "platform/linux/shared/pc_key_codes.h"
#include "platform/linux/shared/unicode_units.h"
#include "platform/messages.h"

namespace kde {

namespace {

// The protocol numbers keys as the kernel does: the xkb keycode - 8.
uint32_t evdev_of(uint32_t keycode) { return keycode - 8; }

// The key of a flag: the layout's key of its keysym at the first level, else
// the key at its place on a PC keyboard.
uint32_t flag_code(const Desktop& desktop, const platform::FlagKey& key) {
    KeyChoice choice = key_for(desktop.keymap, key.keysym);
    // A key that gives the keysym only with Shift is turned down, as pressing it alone would give
    // something else.
    uint32_t keycode = choice.keycode != 0 && !choice.shift ? choice.keycode
                                                            : platform::keycode_for_virtual_key(key.virtual_key);
    // Xkb keycode 50, for example, becomes evdev code 42.
    return evdev_of(keycode);
}

// Relies on the order of platform::flag_keys: Shift must stay its first entry, as Control must
// stay the second for press_paste_key.
uint32_t shift_code(const Desktop& desktop) { return flag_code(desktop, platform::flag_keys[0]); }

bool shift_held(const Desktop& desktop) { return (desktop.flags_held & platform::flag_shift) != 0; }

void note(std::vector<Press>& presses, Press press, bool down) {
    auto same = [&](const Press& held) { return held.is_button == press.is_button && held.code == press.code; };
    auto found = std::find_if(presses.begin(), presses.end(), same);
    // A key pressed again while down keeps its single entry and its place in the order; a release
    // with no entry changes nothing.
    if (down && found == presses.end()) presses.push_back(press);
    if (!down && found != presses.end()) presses.erase(found);
}

// A key down and up, with Shift around it when its level needs it.
platform::PostFailure tap(Desktop& desktop, KeyChoice choice) {
    // Shift that a flag already holds is left alone: releasing it after the key would end the
    // flag's hold too early.
    bool with_shift = choice.shift && !shift_held(desktop);
    uint32_t shift = shift_code(desktop);
    if (with_shift)
        if (platform::PostFailure failure = press_evdev_key(desktop, shift, true)) return failure;
    platform::PostFailure failure = press_evdev_key(desktop, evdev_of(choice.keycode), true);
    if (!failure) failure = press_evdev_key(desktop, evdev_of(choice.keycode), false);
    // Reached even when the key failed, so that Shift does not stay down; the earlier failure is
    // the one reported.
    if (with_shift) {
        platform::PostFailure released = press_evdev_key(desktop, shift, false);
        if (!failure) failure = released;
    }
    return failure;
}

std::string code_point_text(char32_t character) {
    char digits[16];
    // At least four digits: U+00E9 gives "00E9" and U+1F600 gives "1F600".
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(character));
    return digits;
}

// How a piece of text goes out: a run of keys, or a run pasted.
struct Piece {
    // Selects the member in use: utf8 when true, keys when false.
    bool pasted = false;
    std::vector<KeyChoice> keys;
    std::string utf8;
};

// Does no checking of its own, since plan() has refused surrogates and values above 0x10FFFF by
// then. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Control characters other than Tab and line breaks type nothing that a
// client would keep; a lone surrogate is no character.
bool typable(char32_t c) {
    if (c == U'\t' || c == U'\n' || c == U'\r') return true;
    return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && c <= 0x10FFFF && !platform::is_surrogate(c);
}

KeyChoice key_of_character(const Desktop& desktop, char32_t c) {
    if (c == U'\t') return key_for(desktop.keymap, XKB_KEY_Tab);
    if (c == U'\n' || c == U'\r') return key_for(desktop.keymap, XKB_KEY_Return);
    return key_for(desktop.keymap, xkb_utf32_to_keysym(c));
}

// The pieces of text, or the failure for its first character that cannot go out.
platform::PostFailure plan(const Desktop& desktop, std::u32string_view text, std::vector<Piece>& pieces) {
    // Without a data control manager there is no clipboard to paste from, and a character missing
    // from the layout becomes a failure.
    bool can_paste = desktop.connection->data_control_manager != nullptr;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (!typable(c)) return messages::format(messages::wayland_character_untypable, code_point_text(c));
        // CR LF is one Return.
        if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        // c was read before the step over LF, so it is still the CR and maps to Return.
        KeyChoice key = key_of_character(desktop, c);
        bool pasted = key.keycode == 0;
        if (pasted && !can_paste)
            return messages::format(messages::kde_character_off_layout, code_point_text(c));
        // Neighbours of the same kind share a piece, so a run off the layout costs one paste. If
        // only € is missing from the layout, "ab€c" gives three pieces: keys a and b, pasted €,
        // key c.
        if (pieces.empty() || pieces.back().pasted != pasted) pieces.push_back(Piece{pasted, {}, {}});
        if (pasted)
            append_utf8(pieces.back().utf8, c);
        else
            pieces.back().keys.push_back(key);
    }
    return std::nullopt;
}

// Control and the key that gives v (else the key of v on a PC keyboard).
platform::PostFailure press_paste_key(Desktop& desktop) {
    KeyChoice v = key_for(desktop.keymap, XKB_KEY_v);
    // With a shifted v, tap() would add Shift and send Control+Shift+V, which is another shortcut.
    if (v.keycode == 0 || v.shift) v = KeyChoice{platform::keycode_for_virtual_key(9), false};
    uint32_t control = flag_code(desktop, platform::flag_keys[1]);
    if (platform::PostFailure failure = press_evdev_key(desktop, control, true)) return failure;
    platform::PostFailure failure = tap(desktop, v);
    // Control goes up whether or not the tap succeeded; the tap's failure takes precedence.
    platform::PostFailure released = press_evdev_key(desktop, control, false);
    return failure ? failure : released;
}

}  // namespace

platform::PostFailure hold_flags(Desktop& desktop, uint64_t mask) {
    // Sends only the differences between mask and flags_held. With Shift held and only Control
    // wanted, Shift goes up and Control goes down; a mask of 0 releases every flag held.
    for (const platform::FlagKey& key : platform::flag_keys) {
        bool wanted = (mask & key.flag) != 0;
        bool held = (desktop.flags_held & key.flag) != 0;
        if (wanted == held) continue;
        uint32_t code = flag_code(desktop, key);
        if (platform::PostFailure failure = press_evdev_key(desktop, code, wanted)) return failure;
        // Recorded after delivery, so on a failure partway the flags already changed are still
        // accounted for.
        if (wanted) {
            desktop.flag_keys.push_back(code);
            desktop.flags_held |= key.flag;
        } else {
            std::erase(desktop.flag_keys, code);
            desktop.flags_held &= ~key.flag;
        }
    }
    return std::nullopt;
}

platform::PostFailure press_code(Desktop& desktop, uint32_t code, bool down) {
    // Noted before the request goes out, so a press whose delivery fails is still in the list that
    // let_go_of releases.
    note(desktop.command_presses, {false, code}, down);
    // A release of what an earlier command held is not this command's to let go of.
    if (!down) std::erase_if(desktop.kept_presses, [&](const Press& held) { return !held.is_button && held.code == code; });
    return press_evdev_key(desktop, code, down);
}

platform::PostFailure press_keysym(Desktop& desktop, xkb_keysym_t keysym, bool down) {
    KeyChoice choice = key_for(desktop.keymap, keysym);
    // Unlike text, a single keysym has no paste to fall back on.
    if (choice.keycode == 0) return std::string(messages::wayland_no_key_for_symbol.french);
    bool with_shift = choice.shift && !shift_held(desktop);
    // Shift goes down before the key and up after it, so the key is read at its shifted level both
    // times. Going through press_code puts Shift in command_presses too, where let_go_of finds it
    // if the release never comes.
    if (down && with_shift)
        if (platform::PostFailure failure = press_code(desktop, shift_code(desktop), true)) return failure;
    platform::PostFailure failure = press_code(desktop, evdev_of(choice.keycode), down);
    if (!down && with_shift && !failure) failure = press_code(desktop, shift_code(desktop), false);
    return failure;
}

platform::PostFailure type_text(Desktop& desktop, std::u32string_view text) {
    std::vector<Piece> pieces;
    // The whole text is planned before anything is sent, so a character that cannot go out fails
    // the call with nothing typed.
    if (platform::PostFailure failure = plan(desktop, text, pieces)) return failure;
    for (const Piece& piece : pieces) {
        if (piece.pasted) {
            // The keystroke is passed as a callback, which leaves its timing to paste_text.
            if (platform::PostFailure failure = paste_text(*desktop.connection, desktop.clipboard, piece.utf8,
                                                           [&] { return press_paste_key(desktop); }))
                return failure;
            continue;
        }
        for (KeyChoice key : piece.keys)
            if (platform::PostFailure failure = tap(desktop, key)) return failure;
    }
    return std::nullopt;
}

platform::PostFailure let_go_of(Desktop& desktop, std::vector<Press>& presses) {
    platform::PostFailure failure;
    // Last pressed, first released: Shift then A goes up as A then Shift. The loop stops at the
    // first failure.
    for (auto held = presses.rbegin(); held != presses.rend() && !failure; ++held)
        failure = held->is_button ? press_button(desktop, held->code, false) : press_evdev_key(desktop, held->code, false);
    // Emptied after a failure too, so the entries not reached are forgotten rather than tried
    // again.
    presses.clear();
    return failure;
}

}  // namespace kde
