// Standard output of an MCP session: its messages and nothing else.
#pragma once

#include "front/mcp/json_rpc.h"

// Keeps the real standard output for messages alone and points descriptor 1
// at standard error, so that no stray write of a library can break a message.
// Returns the descriptor that the messages go to.
int reserve_output_for_messages();

// Writes the message and a line feed, then flushes, whole, whichever thread
// calls. Output that can no longer be written (the host closed its end) ends
// the process with status 1.
void send_message(const json& message);
