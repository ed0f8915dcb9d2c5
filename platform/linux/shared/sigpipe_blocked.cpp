#include "platform/linux/shared/sigpipe_blocked.h"

#include <pthread.h>

#include <ctime>

namespace platform {

namespace {

sigset_t only_sigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

// A SIGPIPE that the program ignores is never raised: nothing to hold off.
// Asked at each guard (one system call instead of three), since the program
// may change its mind.
bool sigpipe_ignored() {
    struct sigaction current {};
    return sigaction(SIGPIPE, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == SIG_IGN;
}

}  // namespace

SigpipeBlocked::SigpipeBlocked() : held_(!sigpipe_ignored()) {
    if (!held_) return;
    sigset_t pipe = only_sigpipe();
    pthread_sigmask(SIG_BLOCK, &pipe, &previous_mask_);
}

SigpipeBlocked::~SigpipeBlocked() {
    // Nested inside an outer guard: the outer one does the clean-up.
    if (!held_ || sigismember(&previous_mask_, SIGPIPE)) return;
    sigset_t pipe = only_sigpipe();
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE)) {
        timespec no_wait{};
        sigtimedwait(&pipe, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

}  // namespace platform

