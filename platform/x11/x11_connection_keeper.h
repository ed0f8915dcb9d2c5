// A connection kept open after the process has ended.
//
// The X server drops what it has not read yet of a client that has gone: it
// closes the connection as soon as it sees it hung up. So the clean-up that
// the end of a process writes to a server that is not reading (stopped, or
// too busy) would be lost when the server goes on, with keys left down and
// spare keys left bound. A small process of its own keeps the connection's
// socket open until the server has read everything on it and had the time to
// handle it, and then ends, and with it the connection.
#pragma once

#include <xcb/xcb.h>

#include <chrono>

namespace x11 {

// How long the keeping process waits at most for the server to read, and how
// long it gives the server to handle what it read.
inline constexpr std::chrono::minutes keeper_patience{60};
inline constexpr std::chrono::milliseconds keeper_handling_time{1000};

// Starts the keeping process for connection, whose requests must have been
// flushed. It closes every other descriptor (the host sees this process's
// output end when this process ends), takes no termination signal (it
// finishes this process's clean-up; SIGKILL still ends it), and reads and
// drops whatever the server sends meanwhile. False when it cannot start.
bool keep_connection_open_after_exit(xcb_connection_t* connection);

}  // namespace x11
