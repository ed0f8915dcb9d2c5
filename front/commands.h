// Running the core's requests: the permission gate in front of everything that
// posts input, and what each request does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "front/failure.h"
#include "front/requests.h"

namespace front {

// The gate in front of every request that posts input. A session that runs
// many requests (serve, MCP) trusts a positive answer for a while, counted
// from the query that gave it; a refusal is never remembered.
class PermissionGate {
public:
    // trust_ms: how long a positive answer holds; 0 asks at every check.
    explicit PermissionGate(uint64_t trust_ms) : trust_ms_(trust_ms) {}

    // None when the process may post input now, else the permission failure.
    std::optional<Failure> check();

private:
    uint64_t trust_ms_;
    uint64_t trusted_at_ = 0;  // uptime ms of the last query that found trust, or 0
};

// How long serve and MCP sessions trust a positive answer.
inline constexpr uint64_t session_trust_ms = 1000;

// Runs one request, through the gate first when it posts input. An input
// request that fails after its first event lets go of all it pressed; one
// that succeeds lets go only of what it held for its modifiers.
Outcome run(const Request& request, PermissionGate& gate);
// The same for a front end that has had the gate checked already.
Outcome run_past_the_gate(const Request& request);

// How many ms ago the last request that posts input ended (done or failed);
// none before the first.
std::optional<uint64_t> ms_since_input();

// The text that a success gives the host in one-shot and serve mode: the info
// line, "X Y", the milliseconds waited, "CHANGED X Y WIDTH HEIGHT MS" of a
// change, the JSON of the windows or of a selection's text (result_json.h),
// a shot's base64 (a view of the picture's own text, which may be megabytes); empty for a request that
// gives nothing. Formatted text is kept in formatted.
std::string_view payload_of(const Result& result, std::string& formatted);

}  // namespace front
