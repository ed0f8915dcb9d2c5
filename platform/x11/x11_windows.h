// The top-level windows as the window manager tells them (EWMH): its client
// list, each window's title, class, process and place, the active window, and
// activation asked for as a pager asks for it.
#pragma once

#include "platform/backend/backend.h"

namespace x11 {

int list_windows(morvik_window_answer answer, void* context, morvik_message failure);
int activate_window(const char* id, morvik_message failure);

}  // namespace x11
