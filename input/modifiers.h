// Modifier lists ("cmd+shift", "ctrl,alt", "-") as event-flag masks.
#pragma once

#include <cstdint>

// Words split at "," and "+", compared without regard to ASCII case; unknown
// words are ignored. Null, "-" and lists without a word give 0. Only the first
// 127 bytes count.
uint64_t flags_of(const char* list);
