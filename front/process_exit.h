// Ending the process: the platform's clean-ups first, then an exit that runs no
// static destructors, since other threads (serve, capture) may still be live.
// One thread ends the process; any other that comes to end it meanwhile waits
// for that to happen, so the first one's status or signal is what the host sees.
#pragma once

// Standard output that cannot take what is left in it (the host closed its end)
// turns a status of 0 into 1.
[[noreturn]] void end_process(int status);

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (and so in every
// thread started after it) and starts a thread that, on any of them, runs the
// same clean-ups and then ends the process by that signal. Ignores SIGPIPE, so
// that a host gone away shows as a write that fails, which the writer handles.
void watch_signals();
