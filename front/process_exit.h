// Ending the process: the platform's clean-ups first, then an exit that runs no
// static destructors, since other threads (serve, capture) may still be live.
// One thread ends the process; any other that comes to end it meanwhile waits
// for that to happen, so the first one's status or signal is what the host sees.
#pragma once

namespace front {

// Standard output that cannot take what is left in it (the host closed its end)
// turns a status of 0 into 1.
[[noreturn]] void end_process(int status);

// The same for a one-shot run, whose thread is the only writer of standard
// output: where the output takes what is left at once, this thread flushes it
// rather than a thread started for it.
[[noreturn]] void end_one_shot(int status);

// Starts a thread that ends the process with status 1, after the same
// clean-ups, once the host has closed its end of output_fd, as a host that is
// gone does: the command that runs is cut short as by a signal, and nothing
// is run any more for a host that will read none of it. Until then the thread
// sleeps in poll, so that writing the replies costs nothing more.
void end_when_host_hangs_up(int output_fd);

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (and so in every
// thread started after it) and starts a thread that, on any of them, runs the
// same clean-ups and then ends the process by that signal. Ignores SIGPIPE, so
// that a host gone away shows as a write that fails, which the writer handles.
void watch_signals();

}  // namespace front
