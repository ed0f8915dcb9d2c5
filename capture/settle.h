// Waiting for a calm screen: when the wait is over.
#pragma once

#include <cstdint>

// Whether the wait is over: the screen has been quiet for calm ms, or the wait
// has lasted max ms.
bool settle_done(double quiet_ms, double elapsed_ms, int32_t calm, int32_t max);
