#include "tests/e2e/sim_run.h"

namespace {

// Long enough for the slowest command of any test (a 156-point drag), short
// enough that a hung program fails its test instead of the whole run.
constexpr std::chrono::seconds run_limit(60);

std::vector<std::string> with_serve(std::vector<std::string> extra) {
    extra.insert(extra.begin(), "serve");
    return extra;
}

}  // namespace

Outcome run_sim(const SimSetup& setup, const std::vector<std::string>& args, std::string_view stdin_bytes) {
    ChildProcess child(MORVIK_SIM_PROGRAM, args, setup.environment());
    child.exchange(stdin_bytes, [](const std::string&) { return true; }, run_limit);
    int status = child.finish(run_limit);
    return {status, child.out(), child.err()};
}

ServeSession::ServeSession(const SimSetup& setup, const std::vector<std::string>& extra_args)
    : child_(MORVIK_SIM_PROGRAM, with_serve(extra_args), setup.environment()) {}

void ServeSession::send(std::string_view bytes) {
    child_.exchange(bytes, [](const std::string&) { return true; }, run_limit);
}

std::optional<std::string> ServeSession::read_line(std::chrono::milliseconds limit) {
    auto has_line = [](const std::string& out) { return out.find('\n') != std::string::npos; };
    if (!child_.exchange({}, has_line, limit)) return std::nullopt;
    std::string& out = child_.out();
    size_t end = out.find('\n');
    std::string line = out.substr(0, end);
    out.erase(0, end + 1);
    return line;
}

std::optional<std::string> ServeSession::request(std::string_view line) {
    send(std::string(line) + "\n");
    return read_line();
}

int ServeSession::end() { return child_.finish(run_limit); }
