/*
 * Pauses the calling thread; zero or a negative count returns at once.
 */
#include <chrono>
#include <thread>

#include "input/platform_events.h"

namespace platform {

void sleep_milliseconds(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
