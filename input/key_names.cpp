#include "input/key_names.h"

#include <cstring>

#include "platform/keyboard_layout.h"

int32_t char_keycodes[128];
bool char_keycodes_ready = false;
uint64_t char_keycodes_generation = 0;

namespace {

struct NamedKey {
    const char* name;
    int32_t code;
};

constexpr NamedKey named[] = {
    {"Return", 36}, {"KP_Enter", 76}, {"Tab", 48},    {"space", 49},   {"BackSpace", 51},
    {"Escape", 53}, {"Delete", 117},  {"Insert", 114}, {"Home", 115},   {"End", 119},
    {"Prior", 116}, {"Next", 121},    {"Left", 123},   {"Right", 124},  {"Down", 125},
    {"Up", 126},    {"Caps_Lock", 57}, {"Menu", 110},  {"F1", 122},     {"F2", 120},
    {"F3", 99},     {"F4", 118},      {"F5", 96},      {"F6", 97},      {"F7", 98},
    {"F8", 100},    {"F9", 101},      {"F10", 109},    {"F11", 103},    {"F12", 111},
    {"F13", 105},   {"F14", 107},     {"F15", 113},    {"F16", 106},    {"F17", 64},
    {"F18", 79},    {"F19", 80},      {"F20", 90},
};

void build_char_keycodes(uint64_t generation) {
    for (int32_t& entry : char_keycodes) entry = -1;
    char_keycodes_generation = generation;
    std::optional<platform::KeyboardLayout> layout = platform::copy_keyboard_layout();
    // No layout now may be no desktop now: the next lookup asks again, so a
    // desktop that comes back gets its characters.
    if (!layout) return;
    char_keycodes_ready = true;
    for (uint16_t k = 0; k < 128; ++k) {
        std::u16string typed = platform::key_characters(*layout, k);
        if (typed.size() != 1 || typed[0] < 32 || typed[0] > 127) continue;
        char16_t c = typed[0];
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
        // Increasing codes: when two keys type the same character the lower wins.
        if (char_keycodes[c] == -1) char_keycodes[c] = k;
    }
}

int32_t entry_or(int32_t index, int32_t fallback) {
    return char_keycodes[index] >= 0 ? char_keycodes[index] : fallback;
}

char found_at(char c) { return char_keycodes[static_cast<unsigned char>(c)] >= 0 ? c : '\0'; }

}  // namespace

KeyLookup keycode_for_name(const char* token) {
    for (const NamedKey& row : named) {
        if (std::strcmp(row.name, token) == 0) return {row.code, false};
    }
    // Read before the layout, so that a change while it is copied makes the
    // next lookup copy it again.
    uint64_t generation = platform::keyboard_layout_generation();
    if (!char_keycodes_ready || generation != char_keycodes_generation) build_char_keycodes(generation);
    if (std::strcmp(token, "plus") == 0) return {entry_or('=', key_equals_us), true, found_at('=')};
    if (std::strcmp(token, "minus") == 0) return {entry_or('-', key_hyphen_us), false, found_at('-')};
    if (token[0] == '\0' || token[1] != '\0') return {-1, false};
    unsigned char c = static_cast<unsigned char>(token[0]);
    if (c >= 'A' && c <= 'Z') {
        int32_t code = char_keycodes[c + 32];
        return {code, code >= 0, found_at(static_cast<char>(c + 32))};
    }
    if (c >= 128) return {-1, false};
    return {char_keycodes[c], false, found_at(static_cast<char>(c))};
}
