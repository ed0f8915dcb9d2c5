// The commands that only read the desktop: info, permissions, cursor.
#pragma once

// The info line: display size and both permission states, as JSON.
void write_info_line();
// Asks the system to prompt for both permissions, then writes the info line.
void write_permissions();
// The pointer position, truncated toward zero.
void write_pointer_line();
