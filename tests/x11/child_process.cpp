/*
 * Starts programs with posix_spawnp, their standard streams joined to pipes, and collects their
 * exit status. run takes a program to its end and gathers its output; Child keeps one open for an
 * exchange of lines. Both rely on close-on-exec pipes and on closing the ends they don't use,
 * since a reader sees the end of a pipe only once no write end is left open. In Child, pid_ turns
 * to -1 as soon as the process has been waited for, and the other methods check it before they
 * signal or wait.
 */
#include "tests/x11/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace x11_test {

namespace {

// The pointers borrow from texts, which must outlive them and stay unchanged; the closing null is
// what the spawn call needs to find the end.
std::vector<char*> pointers(const std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (const std::string& text : texts) out.push_back(const_cast<char*>(text.c_str()));
    out.push_back(nullptr);
    return out;
}

// Both ends are closed when it goes, unless taken.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        int ends[2];
        // Without close-on-exec a child would inherit the write end of its own standard input and
        // never see it end. The copies that dup2 makes in the child don't carry the flag, so
        // descriptors 0, 1 and 2 stay open.
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        read_end = ends[0];
        write_end = ends[1];
    }
    ~Pipe() {
        close_end(read_end);
        close_end(write_end);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    static void close_end(int& end) {
        if (end >= 0) close(end);
        end = -1;
    }
    // Leaves -1 behind, so the destructor skips this end and the caller has to close it.
    static int take(int& end) {
        int taken = end;
        end = -1;
        return taken;
    }
};

// exit(3) gives 3; death by SIGKILL gives -1.
int exit_status_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

void read_all(int fd, std::string& into) {
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) into.append(buffer, static_cast<size_t>(got));
}

}  // namespace

pid_t start_process(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                    const std::vector<FdMapping>& descriptors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const FdMapping& mapping : descriptors) posix_spawn_file_actions_adddup2(&actions, mapping.ours, mapping.child);
    std::vector<char*> argv = pointers(command);
    std::vector<char*> envp = pointers(environment);
    pid_t pid = -1;
    // The error number is the return value, not errno.
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(failed));
    return pid;
}

int wait_status(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal handled during the wait interrupts it without the child having ended, so it is
        // tried again.
        if (errno != EINTR) return -1;
    }
    return exit_status_of(status);
}

std::vector<std::string> environment_with_display(const std::string& display) {
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0) out.emplace_back(*entry);
    if (!display.empty()) out.push_back("DISPLAY=" + display);
    return out;
}

Outcome run(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
    Pipe in;
    Pipe out;
    Pipe err;
    pid_t pid = start_process(command, environment, {{in.read_end, 0}, {out.write_end, 1}, {err.write_end, 2}});
    Pipe::close_end(in.write_end);  // empty standard input
    // While we held this write end, read_all would wait forever, even after the child had exited.
    Pipe::close_end(out.write_end);
    Pipe::close_end(err.write_end);
    Outcome outcome;
    // Standard error is small here; reading it after standard output cannot block the child.
    read_all(out.read_end, outcome.out);
    read_all(err.read_end, outcome.err);
    outcome.exit_status = wait_status(pid);
    return outcome;
}

Child::Child(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
    Pipe in;
    Pipe out;
    pid_ = start_process(command, environment, {{in.read_end, 0}, {out.write_end, 1}});
    // The two ends not taken are the child's; they close here when the constructor returns. If the
    // start throws, all four do.
    to_child_ = Pipe::take(in.write_end);
    from_child_ = Pipe::take(out.read_end);
}

Child::~Child() {
    if (to_child_ >= 0) close(to_child_);
    if (from_child_ >= 0) close(from_child_);
    // running() also collects a child that has already ended, so the kill can't reach a process
    // that was later given the same number.
    if (pid_ > 0 && running()) {
        kill(pid_, SIGKILL);
        wait_status(pid_);
    }
}

void Child::write_line(const std::string& line) {
    std::string text = line + "\n";
    // A child that died must fail the test, not kill it with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    size_t done = 0;
    while (done < text.size()) {
        // A pipe may accept only part of the text; done marks where the next write goes on.
        ssize_t wrote = write(to_child_, text.data() + done, text.size() - done);
        if (wrote <= 0) throw std::runtime_error("the child no longer reads its input");
        done += static_cast<size_t>(wrote);
    }
}

std::optional<std::string> Child::read_line(std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Earlier reads may have left whole lines here. With "ok\n2 o" pending, this returns "ok"
        // and keeps "2 o" for the next call.
        size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The cast drops fractions, so less than a millisecond left counts as time out.
        if (left.count() <= 0) return std::nullopt;
        pollfd readable{from_child_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check, so interruptions don't
        // lengthen the wait.
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        ssize_t got = read(from_child_, buffer, sizeof buffer);
        if (got <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

int Child::finish() {
    close(to_child_);
    to_child_ = -1;
    // When running() has already collected the child, its stored status is returned instead of
    // waiting again.
    if (pid_ > 0) {
        exit_status_ = wait_status(pid_);
        pid_ = -1;
    }
    return exit_status_;
}

void Child::send_signal(int signal_number) {
    // kill with -1 would signal every process we are allowed to signal.
    if (pid_ > 0) kill(pid_, signal_number);
}

bool Child::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // With WNOHANG, 0 means the child hasn't ended. Otherwise its status is used up by this call
    // and has to be kept for finish().
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    exit_status_ = exit_status_of(status);
    pid_ = -1;
    return false;
}

}  // namespace x11_test
