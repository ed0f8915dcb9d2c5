// The key events of a combination such as cmd+shift+z: pressed, released, or
// both, maybe repeated.
#pragma once

#include <cstdint>

#include "input/event_source.h"
#include "input/key_combination.h"

enum class press_mode { press_and_release = 0, press_only = 1, release_only = 2 };

// A combination without a key presses the modifier key itself, once. Else the
// key goes down and/or up with the combination's flags, count times (below 2:
// once). Fails at the first event that the desktop does not take, and before
// pressing a key of the layout when the layout changed since it was found.
[[nodiscard]] InputFailure press_combination(const Combination& combination, press_mode mode, int32_t count);
