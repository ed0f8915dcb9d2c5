// Waiting for a calm screen: the serve command settle.
#pragma once

#include <cstdint>

// Whether the wait is over: the screen has been quiet for calm ms, or the wait
// has lasted max ms.
bool settle_done(double quiet_ms, double elapsed_ms, int32_t calm, int32_t max);

// The serve command: settle MIN CALME MAX, replies with what capture_settle returns.
void cmd_settle(int argc, char** argv);
