// The modifier key that holds each event flag, where a backend holds flags as
// keys down: the left-hand one, by its keysym, and by the virtual key of its
// place on a PC keyboard for a layout that has no such key.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdint>

#include "platform/events.h"

namespace platform {

struct FlagKey {
    uint64_t flag;
    xkb_keysym_t keysym;
    uint16_t virtual_key;
};

// Option is Alt, Command is Super.
inline constexpr std::array<FlagKey, 4> flag_keys{{
    {flag_shift, XKB_KEY_Shift_L, 56},
    {flag_control, XKB_KEY_Control_L, 59},
    {flag_option, XKB_KEY_Alt_L, 58},
    {flag_command, XKB_KEY_Super_L, 55},
}};

}  // namespace platform
