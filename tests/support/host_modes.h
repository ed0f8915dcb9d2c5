// The two long-lived modes as a host speaks them, for tests that run the same
// story in both: what opens a session, a request that types text, and the
// reply it gets once done.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

struct HostMode {
    std::string word;                  // serve or mcp
    std::vector<std::string> opening;  // lines sent first
    size_t opening_replies = 0;        // lines that answer them
    std::string (*typing)(const std::string& text) = nullptr;  // the request, id 1
    std::string typed_reply;           // its reply line
};

HostMode serve_mode();
HostMode mcp_mode();

// Opens the session and sends the request that types text; false when the
// opening lines were not answered.
bool start_typing(ChildProcess& host, const HostMode& mode, const std::string& text);

// A host that goes away in the middle: in which mode, what its standard output
// is, and whether it closes its end of standard input too.
struct HangUpCase {
    std::string name;
    HostMode mode;
    OutputKind output;
    bool input_too;
};

inline void PrintTo(const HangUpCase& c, std::ostream* out) { *out << c.name; }
