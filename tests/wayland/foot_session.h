// foot, a real terminal, in a window of its own on a test's sway, running a
// command that keeps every byte typed into it (raw mode, no echo).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/sway_server.h"
#include "tests/support/text_compare.h"

namespace wayland_test {

class FootSession {
public:
    // Starts foot as the server's user, keeping what it gets in a folder of
    // the server's runtime directory named name, and waits until its window
    // has the focus and the command reads. Throws when it does not come.
    FootSession(const SwayServer& server, const std::string& name);

    // What arrived so far, read again until it is at least size bytes long or
    // the wait is over.
    std::string typed(size_t size, std::chrono::milliseconds wait = std::chrono::seconds(3)) const;

private:
    std::filesystem::path typed_;
    ChildProcess foot_;
};

// What a terminal in raw mode passes on for text typed into it is what key
// presses give any client: Return a CR (for LF, CR and CR LF alike).
using ::as_typed;

}  // namespace wayland_test
