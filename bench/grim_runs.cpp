/*
 * Runs grim count times against the given Sway server and returns the median wall time in
 * milliseconds, process start included.
 */
#include "bench/grim_runs.h"

#include <chrono>
#include <stdexcept>

#include "bench/timing.h"
#include "tests/support/child_process.h"

double grim_runs(const SwayServer& server, const std::vector<std::string>& options, const std::string& file, int count) {
    std::vector<double> samples;
    std::vector<std::string> command = {"grim"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(file);
    for (int i = 0; i < count; ++i) {
        auto started = std::chrono::steady_clock::now();
        Outcome outcome = run(command, server.client_environment());
        samples.push_back(ms_since(started));
        // Checked after the clock is read, so the check costs no measured time; one failed run
        // abandons the whole measurement.
        if (outcome.exit_status != 0) throw std::runtime_error("grim failed: " + outcome.err);
    }
    return median(samples);
}
