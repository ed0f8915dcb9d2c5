// The one event source of the process, made on first use and never released.
#pragma once

#include "platform/events.h"

// May be null while the desktop refuses a source; the next call tries again.
platform::EventSource* source();

// Posts the event; when it cannot reach the desktop, throws input_failure with
// the desktop's message (what was posted before it stays posted).
void post_or_throw(const platform::Event& event);
