/*
 * Holds a test's settings as NAME=value strings and owns a temporary log file, whose path joins
 * them only when the environment is built.
 */
#include "tests/e2e/sim_setup.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

SimSetup::SimSetup() {
    const char* tmp = std::getenv("TMPDIR");
    // mkstemp overwrites the six X in place, so pattern holds the real path afterwards.
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/morvik-sim-log-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp " + pattern);
    // Only the path is kept: reading and clearing the log each open the file anew.
    close(fd);
    log_path_ = pattern;
}

SimSetup::~SimSetup() { unlink(log_path_.c_str()); }

SimSetup& SimSetup::set(const std::string& name, const std::string& value) {
    settings_.push_back("MORVIK_SIM_" + name + "=" + value);
    return *this;
}

std::vector<std::string> SimSetup::environment() const {
    std::vector<std::string> environment = settings_;
    environment.push_back("MORVIK_SIM_LOG=" + log_path_);
    return environment;
}

std::vector<std::string> SimSetup::log() const {
    std::vector<std::string> lines;
    std::ifstream file(log_path_);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

void SimSetup::clear_log() const { std::ofstream(log_path_, std::ios::trunc); }

std::vector<std::string> trusted_then(std::vector<std::string> events) {
    events.insert(events.begin(), {"trusted? yes", "source"});
    return events;
}
