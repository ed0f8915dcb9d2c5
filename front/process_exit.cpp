#include "front/process_exit.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/clock.h"
#include "platform/events.h"

namespace front {

namespace {

// A host that reads its replies takes them at once; one that stopped reading
// must not keep the process alive.
constexpr std::chrono::milliseconds output_wait{500};

std::atomic<bool> ending{false};

void claim_the_end() {
    if (!ending.exchange(true)) return;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// In one-shot mode the thread that ran the command is the only writer of
// standard output (the signal thread writes nothing), and what waits there is
// at most a short reply. Where the output takes that much at once (a pipe with
// room for PIPE_BUF bytes does), flushing here cannot block, and the process
// is spared a thread's start and end (0.2 ms of a one-shot move). Otherwise
// none: the flush is left to a thread.
std::optional<bool> flushed_at_once() {
    if (__fpending(stdout) > PIPE_BUF) return std::nullopt;
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    if (__fpending(stdout) > 0 && poll(&output, 1, 0) != 1) return std::nullopt;
    bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    std::fflush(stderr);
    return written;
}

// Whether standard output took everything written to it. The flush runs on a
// thread of its own, waited for a limited time only: a host that stopped
// reading leaves a write blocked, maybe the serve thread's holding the
// stream's lock, and what is still unwritten then is lost.
bool outputs_flushed() {
    return platform::finished_within(output_wait, [] {
        bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
        std::fflush(stderr);
        return written;
    });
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

// A pipe's write end tells POLLERR once its reader is gone, a socket POLLHUP
// once its peer has closed it, a terminal POLLHUP once hung up (with a
// SIGHUP), whatever events are asked for: asking for none sleeps until then.
// A file never tells either; a descriptor that is not open tells POLLNVAL.
void wait_for_hang_up(int fd) {
    pollfd output{fd, 0, 0};
    for (;;) {
        int ready = poll(&output, 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (output.revents & POLLNVAL) != 0) return;
        if ((output.revents & (POLLERR | POLLHUP)) != 0) end_process(1);
    }
}

// What every end does: only the first thread to come gets past, the desktop
// is put back, and standard output that did not take what is left in it
// turns a status of 0 into 1.
[[noreturn]] void end_with(int status, bool one_writer) {
    claim_the_end();
    platform::prepare_exit();
    std::optional<bool> at_once = one_writer ? flushed_at_once() : std::nullopt;
    bool written = at_once ? *at_once : outputs_flushed();
    std::_Exit(status == 0 && !written ? 1 : status);
}

}  // namespace

void end_process(int status) { end_with(status, false); }

void end_one_shot(int status) { end_with(status, true); }

void end_when_host_hangs_up(int output_fd) {
    // Not open, it has no host behind it, and a connection opened later may
    // take its number.
    if (fcntl(output_fd, F_GETFD) < 0) return;
    try {
        std::thread(wait_for_hang_up, output_fd).detach();
    } catch (const std::system_error&) {
        // Without the watch, a reply that cannot be written still ends the process.
    }
}

void watch_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t signals = termination_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(wait_for_termination, signals).detach();
}

}  // namespace front
