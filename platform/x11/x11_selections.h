// The clipboard and the primary selection on X11: reading a selection's text
// from whoever owns it, making text the process's to serve (a thread of its
// own serves it), and, when the process ends, handing what it still holds to
// a process of its own that serves it until another program takes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/backend/backend.h"

namespace x11 {

int read_selection(int32_t selection, morvik_text_answer answer, void* context, morvik_message failure);
int write_selection(int32_t selection, const char* text, size_t size, morvik_message failure);

// For the end of the process: starts the process that keeps serving what
// this one still holds, and returns once it holds it (or after a second).
// Nothing to do when this process holds no selection.
void hand_over_selections();

}  // namespace x11
