// Writing to the socket of a display server or compositor that has gone
// away raises SIGPIPE, whose default action ends the process (XCB writes with
// plain writev, libwayland with sendmsg). While one of these lives, SIGPIPE is
// held off for the calling thread; a SIGPIPE raised meanwhile is taken away
// before the thread's signal mask is put back. The backends do not count on
// the program that links them ignoring SIGPIPE (the tool does; its tests and
// benchmarks need not).
#pragma once

#include <signal.h>

namespace platform {

class SigpipeBlocked {
public:
    SigpipeBlocked();
    ~SigpipeBlocked();
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    bool held_;  // false where the program ignores SIGPIPE
    sigset_t previous_mask_;
};

}  // namespace platform
