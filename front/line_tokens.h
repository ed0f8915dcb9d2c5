// Splitting a serve request line into the argument vector.
#pragma once

#include <cstddef>

inline constexpr int max_line_tokens = 159;

// Removes every trailing CR and LF from line[0, length), then splits what comes
// before the first zero byte at spaces, in place; line[length] must be
// writable (getline leaves its zero there). tokens receives at most 159
// entries and a null after them; returns how many tokens there are.
int tokenize_line(char* line, size_t length, char* tokens[max_line_tokens + 1]);
