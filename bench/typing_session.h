// What the typing benchmarks share: a serve session that types their texts
// (drawn by text_from in tests/support/text_compare.h).
#pragma once

#include <string>

#include "tests/support/child_process.h"

// A serve process and the number of its last request.
struct Serve {
    ChildProcess process;
    int request = 0;

    // One `type` request of the text in base64; throws unless it answers ok.
    void type(const std::string& text);
};
