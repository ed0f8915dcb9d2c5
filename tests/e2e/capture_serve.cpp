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

CaptureServe::CaptureServe(const SimSetup& setup, std::optional<std::string> trace)
    : child_(MORVIK_SIM_PROGRAM, {"serve"}, environment_of(setup, trace)) {}

std::string CaptureServe::request(const std::string& line, std::chrono::milliseconds limit) {
    auto has_line = [](const std::string& out) { return out.find('\n') != std::string::npos; };
    if (!child_.exchange(line + "\n", has_line, limit)) throw std::runtime_error("no reply to: " + line);
    std::string& out = child_.out();
    size_t end = out.find('\n');
    std::string reply = out.substr(0, end);
    out.erase(0, end + 1);
    return reply;
}

int CaptureServe::end() { return child_.finish(std::chrono::seconds(20)); }

std::vector<std::string> trace_lines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[capture] ", 0) == 0) lines.push_back(line);
    return lines;
}
