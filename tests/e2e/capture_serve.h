// A serve session of morvik-input-sim for the capture tests: the simulated
// desktop's settings, optionally the capture trace, and decoding of shots.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/sim_setup.h"
#include "tests/shot_picture.h"
#include "tests/support/child_process.h"

class CaptureServe {
public:
    // trace: run with MORVIK_CAPTURE_DEBUG set to that value.
    explicit CaptureServe(const SimSetup& setup, std::optional<std::string> trace = std::nullopt,
                          OutputKind output = OutputKind::pipe);

    // Sends one request line and waits for its reply (without the line feed).
    std::string request(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Ends the input and waits for the process; returns its exit status.
    int end();
    // Stops reading the replies of a socket without closing it, as a host that
    // shuts it down for reading: the next reply cannot be written.
    void shut_output_for_reading() { child_.shut_output_for_reading(); }
    // Sends a line without waiting for any reply.
    void send(const std::string& line) { child_.write_line(line); }
    const std::string& err() const { return child_.err(); }
    pid_t pid() const { return child_.pid(); }

private:
    ChildProcess child_;
};

// The trace lines ("[capture] ...") of a process's standard error.
std::vector<std::string> trace_lines(const std::string& err);
