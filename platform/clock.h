// Time as the tool keeps it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

// The raw uptime clock: does not advance while the machine sleeps.
uint64_t uptime_nanoseconds();
// Every pause of the tool goes through here, so a backend can record it.
void sleep_milliseconds(int milliseconds);
// Runs work on a thread of its own and waits for it at most limit: its result,
// or false when it has not finished by then (it goes on, and its result is
// dropped) or no thread could be started. At the end of a process, a wait for
// a host or a server that does not answer must not keep it alive.
bool finished_within(std::chrono::milliseconds limit, std::function<bool()> work);

}  // namespace platform
