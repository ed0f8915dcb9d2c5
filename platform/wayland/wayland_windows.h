// The top-level windows on wlroots compositors: foreign-toplevel management
// (zwlr_foreign_toplevel_manager_v1) lists them, tells which is active and
// activates one; on sway, its IPC (SWAYSOCK, get_tree) adds each window's
// place, its process and an id that holds across processes.
#pragma once

#include "platform/backend/backend.h"

namespace wayland {

int list_windows(morvik_window_answer answer, void* context, morvik_message failure);
int activate_window(const char* id, morvik_message failure);

}  // namespace wayland
