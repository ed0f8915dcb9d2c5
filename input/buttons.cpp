/*
 * Turns a button word into the number and the event types that press and release it.
 */
#include "input/buttons.h"

#include <cstring>

using platform::MouseEventType;

Button button_for_name(const char* word) {
    if (std::strcmp(word, "right") == 0) return {1, MouseEventType::right_down, MouseEventType::right_up};
    if (std::strcmp(word, "left") == 0) return {0, MouseEventType::left_down, MouseEventType::left_up};
    // From here on the event types are the same, so the number alone tells these buttons apart.
    if (std::strcmp(word, "middle") == 0) return {2, MouseEventType::other_down, MouseEventType::other_up};
    if (std::strcmp(word, "back") == 0) return {3, MouseEventType::other_down, MouseEventType::other_up};
    return {4, MouseEventType::other_down, MouseEventType::other_up};
}
