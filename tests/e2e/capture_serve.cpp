/*
 * Runs the simulated program's serve command as a child and talks to it line by line: it starts
 * with the setup's environment, plus the trace variable when one is given, and each request writes
 * one line and takes the next line read as its reply.
 */
#include "tests/e2e/capture_serve.h"

#include <sstream>
#include <stdexcept>

namespace {

std::vector<std::string> environment_of(const SimSetup& setup, const std::optional<std::string>& trace) {
    std::vector<std::string> environment = setup.environment();
    if (trace) environment.push_back("MORVIK_CAPTURE_DEBUG=" + *trace);
    return environment;
}

}  // namespace

CaptureServe::CaptureServe(const SimSetup& setup, std::optional<std::string> trace, OutputKind output)
    : child_({MORVIK_SIM_PROGRAM, "serve"}, environment_of(setup, trace), ProcessGroup::ours, output) {}

// The limit is given to the write and then anew to the read, so one call can wait about twice as
// long.
std::string CaptureServe::request(const std::string& line, std::chrono::milliseconds limit) {
    // A child that stopped reading may still have the reply on its way.
    child_.write(line + "\n", limit);
    std::optional<std::string> reply = child_.read_line(limit);
    if (!reply) throw std::runtime_error("no reply to: " + line);
    return *reply;
}

int CaptureServe::end() { return child_.finish(std::chrono::seconds(20)); }

std::vector<std::string> trace_lines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[capture] ", 0) == 0) lines.push_back(line);
    return lines;
}
