#include "input/keys.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/keyboard_layout.h"
#include "platform/messages.h"

namespace input {

int32_t char_keycodes[128];
bool char_keycodes_ready = false;
uint64_t char_keycodes_generation = 0;

namespace {

struct ModifierWord {
    const char* word;
    uint64_t bit;
};

constexpr ModifierWord modifier_words[] = {
    {"ctrl", platform::flag_control},  {"control", platform::flag_control},
    {"alt", platform::flag_option},    {"option", platform::flag_option},
    {"shift", platform::flag_shift},   {"super", platform::flag_command},
    {"cmd", platform::flag_command},   {"command", platform::flag_command},
    {"meta", platform::flag_command},
};

constexpr size_t list_limit = 127;
constexpr size_t combination_limit = 255;

bool is_separator(char c) { return c == ',' || c == '+'; }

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

Failure post_event_with_flags(platform::EventRef event, uint64_t flags) {
    platform::set_event_flags(*event, flags);
    return platform::post_event(*event);
}

Failure post_key(int32_t code, bool down, uint64_t flags) {
    return post_event_with_flags(platform::create_key_event(source(), static_cast<uint16_t>(code), down), flags);
}

// A key found on one layout would type something else on the next: an
// agent's ctrl+z would become ctrl+y or ctrl+w.
bool layout_changed_since_found(const Combination& combination) {
    return combination.layout_character != 0 &&
           platform::keyboard_layout_generation() != combination.layout_generation;
}

Failure post_combination_key(const Combination& combination, bool down) {
    if (combination.key_name.empty()) return post_key(combination.code, down, combination.mask);
    return post_event_with_flags(platform::create_named_key_event(source(), combination.key_name.c_str(), down),
                                 combination.mask);
}

// The keys of the layout that a press_only pressed, by the character each was
// found for: their release lets go of the key that went down, also when the
// layout changed in between (keydown z on a US layout, then a German one,
// where another key types z).
struct LayoutKeyDown {
    char character;
    int32_t code;
};

std::vector<LayoutKeyDown>& layout_keys_down() {
    // Never destroyed: the process ends with live threads and no static destructors.
    static auto* keys = new std::vector<LayoutKeyDown>;
    return *keys;
}

auto layout_key_down(char character) {
    return std::find_if(layout_keys_down().begin(), layout_keys_down().end(),
                        [&](const LayoutKeyDown& key) { return key.character == character; });
}

// The combination's key as it went down, for its release.
Combination as_pressed(Combination combination) {
    auto down = layout_key_down(combination.layout_character);
    if (combination.layout_character == 0 || down == layout_keys_down().end()) return combination;
    combination.code = down->code;
    layout_keys_down().erase(down);
    return combination;
}

void note_layout_key_down(const Combination& combination) {
    if (combination.layout_character == 0) return;
    auto down = layout_key_down(combination.layout_character);
    if (down != layout_keys_down().end()) layout_keys_down().erase(down);
    layout_keys_down().push_back({combination.layout_character, combination.code});
}

int32_t modifier_key_for(uint64_t mask) {
    if (mask & platform::flag_command) return key_command;
    if (mask & platform::flag_shift) return key_shift;
    if (mask & platform::flag_option) return key_option;
    return key_control;
}

}  // namespace

uint64_t modifier_named(std::string_view word) {
    for (const ModifierWord& row : modifier_words) {
        if (std::strlen(row.word) == word.size() && strncasecmp(row.word, word.data(), word.size()) == 0)
            return row.bit;
    }
    return 0;
}

uint64_t flags_of(const char* list) {
    if (list == nullptr || std::strcmp(list, "-") == 0) return 0;
    // Works on (pointer, length) pairs instead of a tokenizing copy, so callers
    // that are splitting their own text at the same time are not disturbed.
    size_t length = strnlen(list, list_limit);
    uint64_t mask = 0;
    size_t i = 0;
    while (i < length) {
        while (i < length && is_separator(list[i])) ++i;
        size_t start = i;
        while (i < length && !is_separator(list[i])) ++i;
        if (i > start) mask |= modifier_named(std::string_view(list + start, i - start));
    }
    return mask;
}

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
            error = messages::format(messages::unknown_key, token);
            return std::nullopt;
        }
        combination.has_key = true;
        combination.code = desktop_name ? 0 : key.code;
        combination.key_name = desktop_name ? token : "";
        if (key.needs_shift) combination.mask |= platform::flag_shift;
        combination.layout_character = key.layout_character;
        combination.layout_generation = char_keycodes_generation;
    }
    return combination;
}

Failure press_combination(const Combination& combination, PressMode mode, int32_t count) {
    if (!combination.has_key) {
        int32_t code = modifier_key_for(combination.mask);
        if (mode != PressMode::release_only) {
            if (Failure failed = post_key(code, true, combination.mask)) return failed;
        }
        if (mode == PressMode::press_only) return std::nullopt;
        return post_key(code, false, 0);
    }

    if (mode == PressMode::release_only) return post_combination_key(as_pressed(combination), false);
    int32_t repetitions = count >= 2 ? count : 1;
    for (int32_t r = 1; r <= repetitions; ++r) {
        // The lookup has just seen the layout as it is; a repetition comes
        // later, when the layout may have changed.
        if (r > 1 && layout_changed_since_found(combination)) return messages::layout_changed.french;
        if (Failure failed = post_combination_key(combination, true)) return failed;
        if (mode == PressMode::press_only) {
            note_layout_key_down(combination);
            return std::nullopt;
        }
        platform::sleep_milliseconds(15);
        if (Failure failed = post_combination_key(combination, false)) return failed;
        if (r < repetitions) platform::sleep_milliseconds(40);
    }
    return std::nullopt;
}

}  // namespace input
