// type: Unicode text as key events, whatever the keyboard layout.
#pragma once

#include <cstddef>

// Tab and line breaks as presses of the real keys, everything else as key
// events carrying up to 16 UTF-16 units each. Fails on text that is not UTF-8,
// having typed nothing.
void type_text(const char* bytes, size_t length);

// One-shot: all of standard input.
void cmd_type();
// Serve: element 2 is the text in base64; no element 2 types nothing.
void serve_type(int argc, char** argv);
