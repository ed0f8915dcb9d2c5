// The single dispatcher through which every command runs, in both modes.
#pragma once

// argv[1] is the command word; argc is at least 2. Returns once the command
// has succeeded and its output is written; a failure never returns here.
void run_command(int argc, char** argv);
