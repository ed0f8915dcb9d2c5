// Table rows for one-shot runs, and the checks that every row gets.
#pragma once

#include <string>
#include <utility>
#include <vector>

using Settings = std::vector<std::pair<std::string, std::string>>;

// Any run: exit status, both outputs and the whole log.
struct OneShotCase {
    const char* name;
    Settings settings;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> log;
};

// An input command that succeeds: status 0, no output, and these events and
// pauses after the trust query and the creation of the event source.
struct EventCase {
    const char* name;
    Settings settings;
    std::vector<std::string> args;
    std::vector<std::string> events;
};

// A gated command that fails after the gate: status 1, this message, and
// nothing asked of the desktop but the trust query.
struct FailureCase {
    const char* name;
    Settings settings;
    std::vector<std::string> args;
    std::string message;
};

void check_one_shot(const OneShotCase& c);
void check_events(const EventCase& c);
void check_failure(const FailureCase& c);
