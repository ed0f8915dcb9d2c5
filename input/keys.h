// Keys: modifier words, which physical key a key name or character names on
// the current layout, key combinations such as cmd+shift+z, and their key
// events, pressed, released or both, maybe repeated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input/events.h"

namespace input {

// The event flag of a modifier word (ctrl, control, alt, option, shift, super,
// cmd, command, meta), compared without regard to ASCII case; 0 for any other.
uint64_t modifier_named(std::string_view word);

// Modifier lists ("cmd+shift", "ctrl,alt", "-") as event-flag masks: words
// split at "," and "+", unknown words ignored. Null, "-" and lists without a
// word give 0. Only the first 127 bytes count.
uint64_t flags_of(const char* list);

// Virtual key codes outside the named table.
inline constexpr int32_t key_equals_us = 24;  // types "=" on a US layout: fallback of "plus"
inline constexpr int32_t key_hyphen_us = 27;  // types "-" on a US layout: fallback of "minus"
inline constexpr int32_t key_command = 55;
inline constexpr int32_t key_shift = 56;
inline constexpr int32_t key_option = 58;
inline constexpr int32_t key_control = 59;
inline constexpr int32_t key_tab = 48;
inline constexpr int32_t key_return = 36;

struct KeyLookup {
    int32_t code;  // -1: no such key
    bool needs_shift;
    // The entry of the character map that the key was found at (a small
    // letter for a capital); 0 when the key table or a fallback gave it.
    char layout_character = 0;
};

// A name of the key table ("Return", "F5", case included), "plus", "minus", or
// one ASCII character looked up on the current layout (capitals add Shift).
KeyLookup keycode_for_name(const char* token);

// Entry c: the key that types ASCII c with no modifier held, or -1. Built from
// the layout on first need, then kept until the desktop says that its layout
// changed (char_keycodes_generation); while the desktop gives no layout, every
// need asks it again (and the map stays all -1).
extern int32_t char_keycodes[128];
extern bool char_keycodes_ready;
extern uint64_t char_keycodes_generation;

struct Combination {
    uint64_t mask = 0;  // event flags
    bool has_key = false;
    int32_t code = 0;  // the key's virtual key code, when has_key and no key_name
    std::string key_name;  // a key of the desktop's own names, outside the key table
    // When the key is the one that types a character on the layout: the
    // character (see KeyLookup::layout_character), and the layout's
    // generation that it was found in.
    char layout_character = 0;
    uint64_t layout_generation = 0;
};

// The parts of text's first 255 bytes, split at "+": modifier words and keys,
// the last key counting. A key is a name of the key table first, else a key
// name of the desktop (of two bytes or more). A part that names no key gives
// none and "Touche inconnue : PART" in error.
std::optional<Combination> parse_combination(const char* text, std::string& error);

enum class PressMode { press_and_release, press_only, release_only };

// A combination without a key presses the modifier key itself, once. Else the
// key goes down and up with the combination's flags, count times (below 2:
// once), or only down, or only up: a key of the layout that a press_only of
// this process pressed goes up as it went down, also when the layout changed
// in between. Fails at the first event that the desktop does not take, and
// before pressing a key of the layout when the layout changed since it was found.
[[nodiscard]] Failure press_combination(const Combination& combination, PressMode mode, int32_t count);

}  // namespace input
