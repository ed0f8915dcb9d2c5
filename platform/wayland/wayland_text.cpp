#include "platform/wayland/wayland_text.h"

#include <cstdio>
#include <vector>

#include "platform/wayland/wayland_flag_keys.h"

namespace wayland {

namespace {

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
            xkb_keysym_t keysym = xkb_utf32_to_keysym(character);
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

platform::PostFailure type_text(Connection& connection, KeyboardDevice& keyboard, std::u32string_view text) {
    char32_t untypable = 0;
    std::vector<xkb_keysym_t> keysyms = keysyms_of(text, untypable);
    if (keysyms.empty() && !text.empty()) {
        char message[80];
        std::snprintf(message, sizeof message, "Caractère impossible à taper : U+%04X.", static_cast<unsigned>(untypable));
        return std::string(message);
    }
    if (platform::PostFailure failure = make_keys_for(connection, keyboard, keysyms)) return failure;
    for (xkb_keysym_t keysym : keysyms) {
        if (platform::PostFailure failure = press_keysym(connection, keyboard, keysym, true)) return failure;
        if (platform::PostFailure failure = press_keysym(connection, keyboard, keysym, false)) return failure;
        // Shift that a level needed goes up with its character.
        if (platform::PostFailure failure = hold_flags(connection, keyboard, 0)) return failure;
    }
    return std::nullopt;
}

}  // namespace wayland
