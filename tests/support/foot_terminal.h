// foot, a real Wayland terminal, on a test's sway, running a command that
// keeps every byte typed into it: what a user's typing gives a program.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/sway_server.h"

class FootTerminal {
public:
    // Starts foot as the server's user with `cat` in raw mode (no echo, no
    // line editing) writing to a file of a fresh directory under the server's
    // runtime directory, and returns once foot has the focus and cat runs.
    // Throws when either does not come.
    explicit FootTerminal(const SwayServer& server);

    // What has arrived, once it is at least `bytes` long or the wait is over.
    std::string typed(size_t bytes, std::chrono::milliseconds wait = std::chrono::seconds(3)) const;

private:
    std::filesystem::path directory_;
    ChildProcess foot_;
};
