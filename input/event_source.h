// The one event source of the process, made on first use and never released.
#pragma once

#include <optional>
#include <string>

#include "platform/events.h"

// Why an input action could not be done, in French for the host (a key that
// is not known, an event that the desktop did not take: platform::post_event's
// own message); none when it was done. What was posted before a failure stays
// posted.
using InputFailure = std::optional<std::string>;

// May be null while the desktop refuses a source; the next call tries again.
platform::EventSource* source();
