// Typing text on GNOME: each character that the current layout has goes out
// as its keysym (the compositor presses the key, with Shift or AltGr where its
// level needs them); a run of text with any character that the layout lacks
// is pasted instead, through the session's clipboard and the paste key
// (Control+V), since the compositor drops a keysym that is not on its layout.
// The user's clipboard is read before the first paste of a command and put
// back, served by the session, when the command ends.
#pragma once

#include <string_view>

#include "platform/gnome/gnome_desktop.h"

namespace gnome {

// Types text (code points). Fails before anything is sent when a character
// of text or ahead is no Unicode scalar value, and when a paste finds no
// client that reads the clipboard.
platform::PostFailure type_text(Desktop& desktop, std::u32string_view text, std::u32string_view ahead);

// The user's clipboard back where a paste of the command took it; nothing to
// do when it made none.
void put_back_clipboard(Desktop& desktop);

}  // namespace gnome
