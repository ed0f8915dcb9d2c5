// Running morvik-input-sim: once with a command line, or as a serve session
// that a test talks to line by line.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/sim_setup.h"
#include "tests/support/child_process.h"

// One run of the program with these arguments (after the program name), with
// stdin_bytes on its standard input, to its end.
Outcome run_sim(const SimSetup& setup, const std::vector<std::string>& args, std::string_view stdin_bytes = {});

// morvik-input-sim serve, kept running between the test's requests.
class ServeSession {
public:
    explicit ServeSession(const SimSetup& setup, const std::vector<std::string>& extra_args = {});

    // Writes the bytes as they are; no line feed is added.
    void send(std::string_view bytes);
    // The next reply line, without its line feed; nothing if none came in time.
    std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Sends one request line and waits for its reply.
    std::optional<std::string> request(std::string_view line);

    // Ends the input; returns the exit status. Replies not read yet stay in unread().
    int end();
    const std::string& unread() const { return child_.unread(); }
    const std::string& err() const { return child_.err(); }
    pid_t pid() const { return child_.pid(); }

private:
    ChildProcess child_;
};
