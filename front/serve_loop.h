// Serve mode: request lines on standard input, one reply line each on standard output.
#pragma once

// Creates the capture lock, starts the watch on the host's end of standard
// output and the serve thread, and parks the calling (main) thread in the
// platform's main loop. Never returns.
[[noreturn]] void serve_start();

// Body of the serve thread: reads, runs and answers requests in order; ends the
// process with status 0 at the end of input, 1 when a reply cannot be written.
[[noreturn]] void serve_loop();
