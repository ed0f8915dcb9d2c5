#include "front/process_exit.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "input/platform_events.h"

namespace {

// A host that reads its replies takes them at once; one that stopped reading
// must not keep the process alive.
constexpr std::chrono::milliseconds output_wait{500};

std::atomic<bool> ending{false};

void claim_the_end() {
    if (!ending.exchange(true)) return;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Whether standard output took everything written to it. The flush runs on a
// thread of its own, waited for a limited time only: a host that stopped
// reading leaves a write blocked, maybe the serve thread's holding the
// stream's lock, and what is still unwritten then is lost.
bool outputs_flushed() {
    auto flushed = std::make_shared<std::promise<bool>>();
    std::future<bool> result = flushed->get_future();
    try {
        std::thread([flushed] {
            bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
            std::fflush(stderr);
            flushed->set_value(written);
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return result.wait_for(output_wait) == std::future_status::ready && result.get();
}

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
    claim_the_end();
    platform::prepare_exit();
    outputs_flushed();
    // End the way the signal would have ended us, so the parent sees it.
    std::signal(received, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    raise(received);
    std::_Exit(128 + received);
}

}  // namespace

void end_process(int status) {
    claim_the_end();
    platform::prepare_exit();
    bool written = outputs_flushed();
    std::_Exit(status == 0 && !written ? 1 : status);
}

void watch_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t signals = termination_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(wait_for_termination, signals).detach();
}
