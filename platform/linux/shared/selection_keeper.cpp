#include "platform/linux/shared/selection_keeper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace platform {

namespace {

constexpr int keeper_wait_ms = 1000;

void close_all_but(int kept) {
    if (kept > 0) syscall(SYS_close_range, 0u, static_cast<unsigned>(kept - 1), 0u);
    syscall(SYS_close_range, static_cast<unsigned>(kept + 1), UINT_MAX, 0u);
}

[[noreturn]] void keep(const std::function<bool()>& take_over, const std::function<void()>& serve, int ready) {
    setsid();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int signal_number : {SIGINT, SIGHUP, SIGPIPE}) sigaction(signal_number, &ignore, nullptr);
    // The parent blocked the termination signals for its own signal thread: a keeper ends at SIGTERM.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    close_all_but(ready);
    int null = open("/dev/null", O_RDWR);
    for (int standard : {0, 1, 2}) dup2(null, standard);
    if (chdir("/") != 0) _exit(1);
    char holds = take_over() ? 1 : 0;
    if (write(ready, &holds, 1) < 0 || holds == 0) _exit(0);
    close(ready);
    serve();
    _exit(0);
}

}  // namespace

void start_selection_keeper(const std::function<bool()>& take_over, const std::function<void()>& serve) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    pid_t keeper = fork();
    if (keeper == 0) {
        close(ready[0]);
        keep(take_over, serve, ready[1]);
    }
    close(ready[1]);
    if (keeper > 0) {
        pollfd answered{ready[0], POLLIN, 0};
        char holds = 0;
        if (poll(&answered, 1, keeper_wait_ms) == 1) (void)read(ready[0], &holds, 1);
    }
    close(ready[0]);
}

}  // namespace platform
