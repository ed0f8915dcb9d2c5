// The one event source of the process, made on first use and never released.
#pragma once

#include "input/platform_events.h"

// May be null while the desktop refuses a source; the next call tries again.
platform::EventSource* source();
