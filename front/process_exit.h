// Ending the process: the platform's clean-ups first, then an exit that runs no
// static destructors, since other threads (serve, capture) may still be live.
#pragma once

[[noreturn]] void end_process(int status);

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (and so in every
// thread started after it) and starts a thread that, on any of them, runs the
// same clean-ups and then ends the process by that signal.
void watch_termination_signals();
