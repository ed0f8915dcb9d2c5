#include "tests/e2e/sim_run.h"

namespace {

// Long enough for the slowest command of any test (a 156-point drag), short
// enough that a hung program fails its test instead of the whole run.
constexpr std::chrono::seconds run_limit(60);

// The program, then the arguments.
std::vector<std::string> sim_command(std::vector<std::string> args) {
    args.insert(args.begin(), MORVIK_SIM_PROGRAM);
    return args;
}

std::vector<std::string> with_serve(std::vector<std::string> extra) {
    extra.insert(extra.begin(), "serve");
    return extra;
}

}  // namespace

Outcome run_sim(const SimSetup& setup, const std::vector<std::string>& args, std::string_view stdin_bytes) {
    return run(sim_command(args), setup.environment(), stdin_bytes, run_limit);
}

ServeSession::ServeSession(const SimSetup& setup, const std::vector<std::string>& extra_args)
    : child_(sim_command(with_serve(extra_args)), setup.environment()) {}

void ServeSession::send(std::string_view bytes) { child_.write(bytes, run_limit); }

std::optional<std::string> ServeSession::read_line(std::chrono::milliseconds limit) { return child_.read_line(limit); }

std::optional<std::string> ServeSession::request(std::string_view line) {
    send(std::string(line) + "\n");
    return read_line();
}

int ServeSession::end() { return child_.finish(run_limit); }
