// What every input algorithm shares: the one event source of the process, and
// how an algorithm says that it could not do its part.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/events.h"

namespace input {

// Why an input action could not be done, in French for the host (a key that
// is not known, an event that the desktop did not take: platform::post_event's
// own message); none when it was done. What was posted before a failure stays
// posted.
using Failure = std::optional<std::string>;

// Told how far a long action has come, after each of its steps: done of
// total. Empty where nobody asks.
using Progress = std::function<void(uint64_t done, uint64_t total)>;

// Made on first use and never released. May be null while the desktop refuses
// a source; the next call tries again.
platform::EventSource* source();

}  // namespace input
