#include "platform/x11/x11_connection_keeper.h"

#include <errno.h>
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

namespace x11 {

namespace {

int64_t now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// Everything but the socket goes: standard output above all, whose end tells
// the host that the process has ended.
void close_all_but(int fd) {
    bool closed = fd == 0 || syscall(SYS_close_range, 0u, static_cast<unsigned>(fd - 1), 0u) == 0;
    closed = syscall(SYS_close_range, static_cast<unsigned>(fd + 1), UINT_MAX, 0u) == 0 && closed;
    if (closed) return;
    // A kernel without close_range (before 5.9): one at a time.
    rlimit limit{};
    rlim_t last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : 65536;
    for (rlim_t other = 0; other < last; ++other)
        if (static_cast<int>(other) != fd) close(static_cast<int>(other));
}

// The keeping process: the child of a fork of a process with threads, so it
// calls only what is safe there (system calls), and never returns.
[[noreturn]] void keep(int fd) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal_number, &ignore, nullptr);
    close_all_but(fd);
    const int64_t give_up = now_ms() + std::chrono::milliseconds(keeper_patience).count();
    int64_t all_read_at = -1;
    char dropped[4096];
    for (int64_t now = now_ms(); now < give_up; now = now_ms()) {
        // The bytes of ours that the server has not read yet.
        int unread = 0;
        if (ioctl(fd, SIOCOUTQ, &unread) != 0) _exit(0);
        if (unread > 0) all_read_at = -1;
        if (unread == 0 && all_read_at < 0) all_read_at = now;
        if (all_read_at >= 0 && now - all_read_at >= keeper_handling_time.count()) _exit(0);
        pollfd socket{fd, POLLIN, 0};
        if (poll(&socket, 1, 20) <= 0) continue;
        ssize_t got = read(fd, dropped, sizeof dropped);
        // The server has closed the connection: nothing is to wait for.
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) _exit(0);
    }
    _exit(0);
}

}  // namespace

bool keep_connection_open_after_exit(xcb_connection_t* connection) {
    int fd = xcb_get_file_descriptor(connection);
    if (fd < 0) return false;
    pid_t keeper = fork();
    if (keeper == 0) keep(fd);
    return keeper > 0;
}

}  // namespace x11
