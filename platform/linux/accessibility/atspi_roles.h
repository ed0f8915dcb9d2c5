// The AT-SPI numbers that the reader turns into words: roles as the tree's
// own GetRoleName names them, and the states it keeps.
#pragma once

#include <cstdint>
#include <string>

namespace atspi {

// "push button", "entry"…; "unknown" for a number past the table.
const char* role_name(uint32_t role);

// Roles whose text is never read: a password's.
inline constexpr uint32_t role_password_text = 40;
// Roles that hold a value (slider, spin button, progress and scroll bars, level bar).
bool role_has_value(uint32_t role);
// The window roles of top-level windows.
bool role_is_window(uint32_t role);
// Roles that cover a whole page or window, which hold the focus only when nothing inside them does.
bool role_is_container(uint32_t role);

// State numbers of the AT-SPI state set (two 32-bit words).
enum : uint32_t {
    state_active = 1,
    state_checked = 4,
    state_editable = 7,
    state_enabled = 8,
    state_expanded = 10,
    state_focusable = 11,
    state_focused = 12,
    state_selected = 23,
    state_sensitive = 24,
    state_showing = 25,
    state_visible = 30,
};
inline bool has_state(uint64_t states, uint32_t state) { return (states >> state) & 1; }

}  // namespace atspi
