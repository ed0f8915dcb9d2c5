// The single dispatcher through which every command runs, in both modes.
#pragma once

#include <functional>

// argv[1] is the command word; argc is at least 2. Returns once the command
// has succeeded and its output is written; a failure never returns here.
void run_command(int argc, char** argv);

// Runs what posts one command's events, once the accessibility gate has
// passed: afterwards the backend lets go of what it held for event flags, and
// of everything the command pressed when it fails midway (the failure goes on).
void run_input_command(const std::function<void()>& command);
