#include "platform/wayland/wayland_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/linux/shared/unicode_units.h"
#include "platform/messages.h"

namespace wayland {

namespace {

constexpr size_t keysyms_per_keymap = 256;

// The keysym of a character other than Tab and line breaks; NoSymbol for none.
xkb_keysym_t keysym_of(char32_t character) {
    // xkbcommon makes a keysym of a lone surrogate too, which no client
    // could turn back into text.
    bool code_point = character <= 0x10FFFF && !platform::is_surrogate(character);
    return code_point ? xkb_utf32_to_keysym(character) : XKB_KEY_NoSymbol;
}

// The keysym that each character goes out as; CR LF is one Return.
std::vector<xkb_keysym_t> keysyms_of(std::u32string_view text, char32_t& untypable) {
    std::vector<xkb_keysym_t> keysyms;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t character = text[i];
        if (character == U'\t') {
            keysyms.push_back(XKB_KEY_Tab);
        } else if (character == U'\n' || character == U'\r') {
            if (character == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            keysyms.push_back(XKB_KEY_Return);
        } else {
            xkb_keysym_t keysym = keysym_of(character);
            if (keysym == XKB_KEY_NoSymbol) {
                untypable = character;
                return {};
            }
            keysyms.push_back(keysym);
        }
    }
    return keysyms;
}

}  // namespace

platform::PostFailure type_text(Connection& connection, KeyboardDevice& keyboard, std::u32string_view text,
                                std::u32string_view ahead) {
    char32_t untypable = 0;
    std::vector<xkb_keysym_t> keysyms = keysyms_of(text, untypable);
    if (keysyms.empty() && !text.empty()) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(untypable));
        return messages::format(messages::wayland_character_untypable, digits);
    }
    std::vector<xkb_keysym_t> soon;
    for (char32_t character : ahead)
        if (xkb_keysym_t keysym = keysym_of(character); keysym != XKB_KEY_NoSymbol) soon.push_back(keysym);
    // A slice at a time, so that one keymap never carries more keys of ours
    // than a slice needs on top of those bound before.
    for (size_t start = 0; start < keysyms.size(); start += keysyms_per_keymap) {
        std::vector<xkb_keysym_t> slice(keysyms.begin() + static_cast<long>(start),
                                        keysyms.begin() + static_cast<long>(std::min(keysyms.size(), start + keysyms_per_keymap)));
        // A new keymap for the first slice also binds what comes next, so
        // that the next pieces of a longer text find their keys there.
        const std::vector<xkb_keysym_t> none;
        if (platform::PostFailure failure = make_keys_for(connection, keyboard, slice, start == 0 ? soon : none))
            return failure;
        for (xkb_keysym_t keysym : slice) {
            if (platform::PostFailure failure = press_keysym(connection, keyboard, keysym, true)) return failure;
            if (platform::PostFailure failure = press_keysym(connection, keyboard, keysym, false)) return failure;
        }
    }
    return std::nullopt;
}

}  // namespace wayland
