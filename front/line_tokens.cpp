/*
 * Splits a line in place by writing zeros over spaces, so the tokens point into the caller's
 * buffer and are valid as long as it is.
 */
#include "front/line_tokens.h"

int tokenize_line(char* line, size_t length, char* tokens[max_line_tokens + 1]) {
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) --length;
    line[length] = '\0';
    int count = 0;
    char* p = line;
    while (count < max_line_tokens) {
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        tokens[count++] = p;
        while (*p != ' ' && *p != '\0') ++p;
        if (*p == '\0') break;
        *p++ = '\0';
    }
    // count is at most 159, which leaves the last of the 160 slots for this null.
    tokens[count] = nullptr;
    return count;
}
