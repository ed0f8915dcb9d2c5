// Talking to an X server that has gone away must not end the process.
#pragma once

#include <signal.h>

namespace x11 {

// XCB writes to its socket with plain writev, so a server that dies between two
// of our writes raises SIGPIPE, whose default action ends the process. While one
// of these lives, SIGPIPE is held off for the calling thread; a SIGPIPE raised
// meanwhile is taken away before the thread's signal mask is put back. Standard
// output keeps the default behaviour: only the X traffic is shielded.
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
