// Talking to an X server that has gone away must not end the process.
#pragma once

#include <signal.h>

namespace x11 {

// XCB writes to its socket with plain writev, so a server that dies between two
// of our writes raises SIGPIPE, whose default action ends the process. While one
// of these lives, SIGPIPE is held off for the calling thread; a SIGPIPE raised
// meanwhile is taken away before the thread's signal mask is put back. The
// backend does not count on the program that links it ignoring SIGPIPE (the
// tool does; its tests and benchmarks need not).
class SigpipeBlocked {
public:
    SigpipeBlocked();
    ~SigpipeBlocked();
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    sigset_t previous_mask_;
};

}  // namespace x11
