// What the typing benchmarks share: a serve session that types their texts
// (drawn by text_from in tests/support/text_compare.h).
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

// This process's environment with DISPLAY replaced. xdotool reads its text
// through the locale: without a UTF-8 one it stops at the first non-ASCII byte,
// so it gets one, to be measured at its best.
std::vector<std::string> utf8_environment(const std::string& display);

// The fastest that the pacing allows: every piece of 16 UTF-16 units followed
// by its 8 ms (for text without Tab or line break).
double ceiling_seconds(const std::string& text);

// A serve process and the number of its last request.
struct Serve {
    ChildProcess process;
    int request = 0;

    // One `type` request of the text in base64; throws unless it answers ok.
    void type(const std::string& text);
};
