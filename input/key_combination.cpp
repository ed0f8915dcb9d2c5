#include "input/key_combination.h"

#include <cstring>

#include "input/key_names.h"
#include "input/modifiers.h"
#include "platform/events.h"

namespace {

constexpr size_t combination_limit = 255;

}  // namespace

// Every token is looked at before anything is posted, so a bad one leaves
// nothing pressed.
std::optional<Combination> parse_combination(const char* text, std::string& error) {
    char copy[combination_limit + 1];
    size_t length = strnlen(text, combination_limit);
    std::memcpy(copy, text, length);
    copy[length] = '\0';

    Combination combination;
    char* rest = copy;
    while (char* token = strsep(&rest, "+")) {
        if (token[0] == '\0') continue;
        uint64_t modifiers = flags_of(token);
        if (modifiers != 0 && std::strlen(token) >= 2) {
            combination.mask |= modifiers;
            continue;
        }
        KeyLookup key = keycode_for_name(token);
        // One character stays a character of the layout, as it always was.
        bool desktop_name = key.code < 0 && token[1] != '\0' && platform::is_key_name(token);
        if (key.code < 0 && !desktop_name) {
            error = std::string("Touche inconnue : ") + token;
            return std::nullopt;
        }
        combination.has_key = true;
        combination.code = desktop_name ? 0 : key.code;
        combination.key_name = desktop_name ? token : "";
        if (key.needs_shift) combination.mask |= platform::flag_shift;
        combination.layout_generation.reset();
        if (key.from_layout) combination.layout_generation = char_keycodes_generation;
    }
    return combination;
}
