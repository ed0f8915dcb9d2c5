// foot, a real terminal, in a window of its own on a test's sway, running a
// command that keeps every byte typed into it (raw mode, no echo). What a
// terminal in raw mode passes on for text typed into it is what key presses
// give any client (see as_typed in tests/support/text_compare.h).
#pragma once

#include <chrono>
#include <string>

#include "tests/support/keeping_terminal.h"
#include "tests/support/sway_server.h"

namespace wayland_test {

class FootSession {
public:
    // Starts foot as the server's user, keeping what it gets in a new folder
    // of that user's in the server's runtime directory, named name, and waits
    // until its window has the focus and the command reads. Throws when it
    // does not come, with what foot said.
    FootSession(const SwayServer& server, const std::string& name);

    // What arrived so far, read again until it is at least size bytes long or
    // the wait is over.
    std::string typed(size_t size, std::chrono::milliseconds wait = std::chrono::seconds(3)) const {
        return terminal_.typed(size, wait);
    }
    // The same for what arrived after all that an earlier call of fresh returned.
    std::string fresh(size_t size, std::chrono::milliseconds wait) { return terminal_.fresh(size, wait); }

private:
    KeepingTerminal terminal_;
};

}  // namespace wayland_test
