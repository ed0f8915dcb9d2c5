// `morvik-input mcp`: a Model Context Protocol server on standard input and
// output, one JSON-RPC message per line, on the same core as serve mode.
#pragma once

// Reads its options (the words after "mcp"), then: the capture lock, a
// thread that reads the messages, one that runs the tool calls in order, and
// the calling (main) thread parked in the platform's main loop. The end of
// input ends the process with status 0 once the calls queued by then are
// done. Never returns; bad options fail as a one-shot command does.
[[noreturn]] void mcp_start(int count, char** arguments);
