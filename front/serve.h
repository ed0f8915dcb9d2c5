// Serve mode: request lines on standard input, one reply line each on
// standard output, over the core's table of commands.
#pragma once

#include <cstddef>
#include <string_view>

#include "front/failure.h"
#include "front/requests.h"

namespace front {

inline constexpr int max_line_tokens = 159;

// Removes every trailing CR and LF from line[0, length), then splits what comes
// before the first zero byte at spaces, in place; line[length] must be
// writable (getline leaves its zero there). tokens receives at most 159
// entries and a null after them; returns how many tokens there are.
int tokenize_line(char* line, size_t length, char* tokens[max_line_tokens + 1]);

// The reply line to the request with this id: "ID ok PAYLOAD", or "ID err|perm|unsupported
// MESSAGE" with the message on one line, written whole in one go.
void write_reply(std::string_view id, const Outcome& outcome);

// Reaches the capture side, starts the watch on the host's end of standard
// output and the serve thread, and parks the calling (main) thread in the
// platform's main loop. Never returns.
[[noreturn]] void serve_start();

// Body of the serve thread: reads, runs and answers requests in order, with
// one permission gate for the session; ends the process with status 0 at the
// end of input, 1 when a reply cannot be written.
[[noreturn]] void serve_loop();

}  // namespace front
