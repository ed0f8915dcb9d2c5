// The recorder X client (recorder.cpp) as a test sees it: started, then read
// event by event.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/x11/x_probe.h"

namespace x11_test {

// One line of the recorder's log: its first word and its key=value fields.
struct Recorded {
    std::string kind;  // press, release, motion, key-press, key-release
    std::map<std::string, std::string> fields;

    // A numeric field (decimal or 0x hexadecimal); throws when it is missing.
    long number(const std::string& key) const;
};

class RecorderSession {
public:
    // Starts the recorder on display with its window at that root geometry and
    // waits until it is ready; with a keymap lag, it decodes keys with the
    // keymap in effect that many milliseconds before each, and it may answer
    // pings (see recorder.cpp).
    RecorderSession(const std::string& display, int x, int y, int width, int height,
                    std::optional<int> keymap_lag = std::nullopt, bool answers_pings = false);

    // Every event the recorder received up to now that the server generated
    // before this call.
    std::vector<Recorded> events_so_far(XProbe& probe);

    uint32_t window() const { return window_; }

private:
    ChildProcess child_;
    uint32_t window_ = 0;
};

Recorded parse_recorded(const std::string& line);

}  // namespace x11_test
