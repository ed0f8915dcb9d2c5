// Which physical key a key token of a combination names.
#pragma once

#include <cstdint>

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
