// Output lines written straight from their parts: a shot's text, the largest
// of them, is neither copied into a line nor into a stream's buffer.
#pragma once

#include <sys/uio.h>

#include <cstddef>

namespace front {

// Writes the parts in order to fd, in one write where the output takes them
// (a pipe is first widened to hold them all, as far as the system allows);
// the rest as the output takes it. An output that no longer takes anything
// (the host closed its end) ends the process with status 1.
void write_parts(int fd, iovec* parts, int count);

}  // namespace front
