// What the keyboard tests read and write: the text that key presses typed, as
// the recorder saw it, texts of chosen characters, and the keymaps of a server.
#pragma once

#include <string>
#include <vector>

#include "tests/support/text_compare.h"
#include "tests/x11/recorder_session.h"

namespace x11_test {

// What the key presses typed, in order (modifier keys type nothing), as UTF-8.
std::string typed_text(const std::vector<Recorded>& events);

std::string base64_of(const std::string& text);

// count consecutive code points from first, as UTF-8.
std::string code_point_run(char32_t first, size_t count);

// The keymap of every keyboard device the server has (the core keyboard, the
// XTEST device, the server's own), as xkbcomp writes them out.
std::string keymaps(const std::string& display);

}  // namespace x11_test
