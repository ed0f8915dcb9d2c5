// Key combinations such as cmd+shift+z: the modifiers and the one key they name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct Combination {
    uint64_t mask = 0;  // event flags
    bool has_key = false;
    int32_t code = 0;  // the key's virtual key code, when has_key and no key_name
    std::string key_name;  // a key of the desktop's own names, outside the key table
    // When the key is the one that types a character on the layout: the
    // layout's generation that it was found in.
    std::optional<uint64_t> layout_generation;
};

// The parts of text's first 255 bytes, split at "+": modifier words and keys,
// the last key counting. A key is a name of the key table first, else a key
// name of the desktop (of two bytes or more). A part that names no key gives
// none and "Touche inconnue : PART" in error.
std::optional<Combination> parse_combination(const char* text, std::string& error);
