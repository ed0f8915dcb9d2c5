// The gate in front of every command that injects input.
#pragma once

#include <cstdint>

// Uptime milliseconds of the last query that found the process trusted, or 0.
extern uint64_t trusted_at;

// Returns when the process may post input events. Otherwise one-shot mode
// exits with status 3 and serve mode abandons the request with a permission
// failure. In serve mode a positive answer is trusted for 1000 ms.
void need_accessibility();
