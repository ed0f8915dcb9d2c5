/*
 * Turns a modifier list into a bit mask by walking the text once, skipping separators and looking
 * each word up in a small table. Several spellings share a bit and the bits are joined with OR, so
 * order and repeats do not matter.
 */
#include "input/modifiers.h"

#include <strings.h>

#include <cstring>

#include "platform/events.h"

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

bool is_separator(char c) { return c == ',' || c == '+'; }

uint64_t bit_of_word(const char* word, size_t length) {
    for (const ModifierWord& row : modifier_words) {
        // The word is not terminated where it ends, so its length is compared too: without that,
        // "c" would match "ctrl".
        if (std::strlen(row.word) == length && strncasecmp(row.word, word, length) == 0) return row.bit;
    }
    return 0;
}

}  // namespace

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
        // A trailing separator leaves an empty word: "cmd+" ends with start and i both at 4.
        if (i > start) mask |= bit_of_word(list + start, i - start);
    }
    return mask;
}
