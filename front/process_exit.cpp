#include "front/process_exit.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "input/platform_events.h"

void end_process(int status) {
    platform::prepare_exit();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

namespace {

sigset_t termination_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

[[noreturn]] void wait_for_termination(sigset_t signals) {
    int received = 0;
    while (sigwait(&signals, &received) != 0) {
    }
    platform::prepare_exit();
    std::fflush(stdout);
    // End the way the signal would have ended us, so the parent sees it.
    std::signal(received, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    raise(received);
    std::_Exit(128 + received);
}

}  // namespace

void watch_termination_signals() {
    sigset_t signals = termination_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(wait_for_termination, signals).detach();
}
