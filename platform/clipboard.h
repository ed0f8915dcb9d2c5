// The desktop's text selections: the clipboard, and the primary selection
// (the text last selected, pasted with the middle button) where there is one.
// What the process puts there stays there until another program takes it.
#pragma once

#include <optional>
#include <string>

#include "platform/desktop_windows.h"

namespace platform {

enum class Selection { clipboard = 0, primary = 1 };

// The selection's text as UTF-8; empty when nobody holds it.
std::optional<DesktopRefusal> read_selection(Selection selection, std::string& text);

// Makes text (UTF-8, not empty) the selection's, served to every program that
// asks for it until another one takes the selection, after the end of this
// process too.
std::optional<DesktopRefusal> write_selection(Selection selection, const std::string& text);

}  // namespace platform
