// State shared between the serve thread, the capture queue and the platform's
// completion handlers, and the one lock that guards it.
#pragma once

#include <mutex>

// Created once by capture_init and never destroyed.
extern std::mutex* gate;
