// Work waited for a limited time only: at the end of a process, a thread that
// waits for a server that does not answer must not keep the process alive.
#pragma once

#include <chrono>
#include <functional>

namespace platform {

// Runs work on a thread of its own and waits for it at most limit: its result,
// or false when it has not finished by then (it goes on, and its result is
// dropped) or no thread could be started.
bool finished_within(std::chrono::milliseconds limit, std::function<bool()> work);

}  // namespace platform
