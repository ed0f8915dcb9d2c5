// The browser's DevTools protocol over the pipe that --remote-debugging-pipe
// opens (the browser reads commands on its descriptor 3 and writes answers
// and events on 4, each message JSON ended by a zero byte): nothing listens on
// a port, so tests running side by side never meet.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>

#include "tests/support/child_process.h"

// The browser answered a command with an error (the pipe itself still works).
struct DevtoolsRefusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class DevtoolsPipe {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    DevtoolsPipe(Fd to_browser, Fd from_browser);

    // Sends the command, to the page of that session when one is given, and
    // returns its result. Throws DevtoolsRefusal when the browser answers with
    // an error, and runtime_error when it has gone away or not answered by the
    // deadline.
    nlohmann::json call(const std::string& method, const nlohmann::json& params, const std::string& session,
                        Deadline deadline);
    // The next event of that method (any that came meanwhile are kept for
    // later calls); throws when none comes by the deadline.
    nlohmann::json event(const std::string& method, Deadline deadline);

private:
    nlohmann::json next_message(Deadline deadline);

    Fd to_browser_;
    Fd from_browser_;
    std::string received_;
    std::deque<nlohmann::json> events_;
    long last_id_ = 0;
};
