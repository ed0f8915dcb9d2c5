// A real terminal (foot, xterm) running a command that keeps every byte typed
// into it (raw mode, no echo) in a file, read back as it arrives.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

class KeepingTerminal {
public:
    // Starts terminal, the terminal's command line up to the command it runs
    // ({"xterm", "-e"}), with that command; what it keeps goes to folder,
    // which the terminal's user may write. Returns at once: see
    // wait_until_reading. What arrived is read again every poll.
    KeepingTerminal(const std::vector<std::string>& terminal, const std::vector<std::string>& environment,
                    const std::filesystem::path& folder, std::chrono::milliseconds poll);

    pid_t pid() const { return terminal_.pid(); }
    // Ends the terminal and returns all it wrote to its standard error, which
    // nothing reads while it runs: what a failure to start it says.
    std::string end_and_tell();

    // Whether its command reads, once it does or the wait is over.
    bool wait_until_reading(std::chrono::milliseconds wait) const;

    // What arrived so far, read again until it is at least size bytes long or
    // the wait is over.
    std::string typed(size_t size, std::chrono::milliseconds wait) const;
    // The same for what arrived after all that an earlier call of fresh returned.
    std::string fresh(size_t size, std::chrono::milliseconds wait);

private:
    std::filesystem::path folder_;
    std::chrono::milliseconds poll_;
    ChildProcess terminal_;
    size_t returned_ = 0;
};
