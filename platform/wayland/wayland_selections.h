// The clipboard and the primary selection on wlroots compositors, through
// data-control (zwlr_data_control_manager_v1): reading a selection's text,
// making text the process's to serve (a thread with a connection of its own
// serves it), and, when the process ends, handing what it still holds to a
// process of its own that serves it until another client takes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/backend/backend.h"

namespace wayland {

int read_selection(int32_t selection, morvik_text_answer answer, void* context, morvik_message failure);
int write_selection(int32_t selection, const char* text, size_t size, morvik_message failure);

// For the end of the process: starts the process that keeps serving what this
// one still holds, and returns once it serves it (or after a second).
void hand_over_selections();

}  // namespace wayland
