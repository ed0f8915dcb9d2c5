// One simulated desktop for one test: the MORVIK_SIM_* settings the program
// is started with, and the log file it records its queries, events and pauses in.
#pragma once

#include <string>
#include <vector>

class SimSetup {
public:
    // A fresh, empty log file of its own; removed again on destruction.
    SimSetup();
    SimSetup(const SimSetup&) = delete;
    SimSetup& operator=(const SimSetup&) = delete;
    ~SimSetup();

    // set("DISPLAY", "1440x900") starts the program with MORVIK_SIM_DISPLAY=1440x900.
    SimSetup& set(const std::string& name, const std::string& value);

    // The whole environment of the program: the settings and the log, nothing else.
    std::vector<std::string> environment() const;

    // The log so far, one entry per line.
    std::vector<std::string> log() const;
    // Forgets what was logged so far.
    void clear_log() const;

private:
    std::string log_path_;
    std::vector<std::string> settings_;
};

// The log lines that come before a gated command's events in a fresh process:
// the trust query, then the creation of the event source.
std::vector<std::string> trusted_then(std::vector<std::string> events);
