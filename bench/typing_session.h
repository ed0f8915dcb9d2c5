// What the typing benchmarks share: random texts from an alphabet, and a
// serve session that types them.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/child_process.h"

// characters code points drawn from alphabet with this seed, as UTF-8.
std::string text_from(const std::u32string& alphabet, size_t characters, unsigned seed);

// A serve process and the number of its last request.
struct Serve {
    ChildProcess process;
    int request = 0;

    // One `type` request of the text in base64; throws unless it answers ok.
    void type(const std::string& text);
};
