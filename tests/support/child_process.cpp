/*
 * Starts programs with posix_spawnp, talks to them over three streams and collects how they ended.
 * ChildProcess moves its traffic through pump, one round of poll that feeds input and gathers
 * output into out_ and err_; write, read_line and finish repeat it until they are done or their
 * deadline passes, so a child blocked on a full output pipe does not stall a long write. The call
 * that learns by waitpid that the child has ended sets reaped_ and status_, and from then on pid_
 * is neither signalled nor waited for. run joins these steps for a command that needs no dialogue.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// The pointers borrow from texts, which must outlive them unchanged; the closing null marks the
// end of argv and envp.
std::vector<char*> c_strings(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// RAII for the two posix_spawn helper objects.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Clamped at 0 because poll takes a negative timeout as waiting without end.
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

int status_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : ended_by_signal; }

// Reads what is there; on end of stream or error the descriptor is closed.
void drain(Fd& fd, std::string& into) {
    char chunk[65536];
    ssize_t got = read(fd.get(), chunk, sizeof chunk);
    if (got > 0) {
        into.append(chunk, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The emptied Fd is how pump, read_line and finish learn that the stream is over.
        fd.reset();
    }
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    // Without this test, moving an Fd to itself would close its descriptor.
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int Fd::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

Pipe make_pipe() {
    int ends[2];
    // Close-on-exec keeps both ends out of started programs, except as the copies dup2 makes,
    // which lose the flag. A child that inherited the write end of its own input would never see
    // that input end.
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    return {Fd(ends[0]), Fd(ends[1])};
}

Pipe make_socket_pair() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
    return {Fd(ends[0]), Fd(ends[1])};
}

pid_t start_process(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                    const std::vector<FdMapping>& descriptors, ProcessGroup group) {
    SpawnActions actions;
    for (const FdMapping& mapping : descriptors)
        posix_spawn_file_actions_adddup2(&actions.actions, mapping.ours, mapping.child);

    // This process may ignore SIGPIPE (a child that dies while we write must
    // fail the test, not kill it); the child gets it back, as under a real host.
    SpawnAttributes attributes;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes.attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes.attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (group == ProcessGroup::own) {
        posix_spawnattr_setpgroup(&attributes.attributes, 0);  // led by the child
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes.attributes, flags);

    std::vector<char*> argv = c_strings(command);
    std::vector<char*> envp = c_strings(environment);
    pid_t pid = -1;
    // posix_spawnp returns the error number instead of setting errno, and searches PATH when
    // command[0] has no slash.
    int failed = posix_spawnp(&pid, argv[0], &actions.actions, &attributes.attributes, argv.data(), envp.data());
    if (failed != 0) throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(failed));
    return pid;
}

int wait_status(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return ended_by_signal;
    }
    return status_of(status);
}

// Asks every 10 ms, as waitpid has no time limit. Past the limit the child is killed and still
// waited for, so that no zombie remains, and the result is overstayed whatever that wait says.
int wait_status_within(pid_t pid, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status_of(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    wait_status(pid);
    return overstayed;
}

// A child that outlasts grace is killed by wait_status_within. Either way the pid is reaped on
// return and must not be used again.
void end_process(pid_t pid, std::chrono::milliseconds grace) {
    kill(pid, SIGTERM);
    wait_status_within(pid, grace);
}

std::vector<std::string> environment_with_display(const std::string& display) {
    std::vector<std::string> out;
    // The 8 characters include the equals sign, so a variable whose name merely begins with
    // DISPLAY stays.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0) out.emplace_back(*entry);
    if (!display.empty()) out.push_back("DISPLAY=" + display);
    return out;
}

Outcome run(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            std::string_view stdin_bytes, std::chrono::milliseconds limit) {
    // One deadline covers both steps: with a limit of 5 s and 2 s spent writing, finish has 3 s
    // left.
    auto deadline = std::chrono::steady_clock::now() + limit;
    ChildProcess child(command, environment);
    // A child that ends without reading all of its input is no failure here:
    // its status and output say what it did.
    child.write(stdin_bytes, limit);
    int status = child.finish(std::chrono::milliseconds(milliseconds_until(deadline)));
    return {status, child.unread(), child.err()};
}

ChildProcess::ChildProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                           ProcessGroup group, OutputKind output)
    : group_(group) {
    // Writing to a child that has ended must fail the write, not end this process.
    std::signal(SIGPIPE, SIG_IGN);
    Pipe in = make_pipe();
    Pipe out = output == OutputKind::socket ? make_socket_pair() : make_pipe();
    Pipe err = make_pipe();
    pid_ = start_process(command, environment,
                         {{in.read.get(), STDIN_FILENO},
                          {out.write.get(), STDOUT_FILENO},
                          {err.write.get(), STDERR_FILENO}},
                         group);
    input_ = std::move(in.write);
    output_ = std::move(out.read);
    error_ = std::move(err.read);
    // poll calls a pipe writable when it has some room; a blocking write of more than that would
    // wait for the child to read, while the child may be waiting for its output to be read.
    fcntl(input_.get(), F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    if (!reaped_) reap(true);
}

// Returns false only when the deadline passed with nothing ready. An interrupted poll before then
// counts as a round without progress, and the caller's loop goes on. pending shrinks by what was
// written.
bool ChildProcess::pump(std::string_view& pending, std::chrono::steady_clock::time_point deadline) {
    pollfd watched[3];
    nfds_t count = 0;
    bool writing = input_ && !pending.empty();
    if (writing) watched[count++] = {input_.get(), POLLOUT, 0};
    if (output_) watched[count++] = {output_.get(), POLLIN, 0};
    if (error_) watched[count++] = {error_.get(), POLLIN, 0};
    if (count == 0) return true;

    int ready = poll(watched, count, milliseconds_until(deadline));
    if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    if (ready <= 0) return std::chrono::steady_clock::now() < deadline;

    for (nfds_t i = 0; i < count; ++i) {
        // Hangups and errors show up here unasked. They too must lead to a read or write, which
        // closes the descriptor; otherwise poll would report them again at once in each round.
        if (watched[i].revents == 0) continue;
        if (writing && watched[i].fd == input_.get()) {
            ssize_t wrote = ::write(input_.get(), pending.data(), pending.size());
            if (wrote > 0) {
                pending.remove_prefix(static_cast<size_t>(wrote));
            } else if (wrote < 0 && errno != EAGAIN && errno != EINTR) {
                input_.reset();  // the child no longer reads
            }
        } else if (output_ && watched[i].fd == output_.get()) {
            drain(output_, out_);
        } else if (error_ && watched[i].fd == error_.get()) {
            drain(error_, err_);
        }
    }
    return true;
}

// True means the pipe took all the bytes, not that the child has read them.
bool ChildProcess::write(std::string_view bytes, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!bytes.empty()) {
        if (!input_ || !pump(bytes, deadline)) return false;
    }
    return true;
}

void ChildProcess::write_line(const std::string& line) {
    if (!write(line + "\n")) throw std::runtime_error("the child no longer reads its input");
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    std::string_view nothing;
    for (;;) {
        // With "ab\ncd" in out_, this call returns "ab" and keeps "cd". The next finds no newline
        // and sets searched_ to 2; once "e\n" arrives, the search resumes there and "cde" is
        // returned.
        size_t end = out_.find('\n', searched_);
        if (end != std::string::npos) {
            std::string line = out_.substr(0, end);
            out_.erase(0, end + 1);
            searched_ = 0;
            return line;
        }
        searched_ = out_.size();  // long lines are searched once, not again at every read
        if (!output_ || !pump(nothing, deadline)) return std::nullopt;
    }
}

void ChildProcess::shut_output_for_reading() {
    if (!output_) return;
    // Works only for OutputKind::socket, as shutdown fails on a pipe. Afterwards output_ is empty,
    // so pump no longer polls it and read_line gives only lines already in out_.
    if (shutdown(output_.get(), SHUT_RD) != 0)
        throw std::runtime_error(std::string("shutdown: ") + std::strerror(errno));
    // Closed, it would tell the child; read, it would only give its end.
    shut_output_ = std::move(output_);
}

void ChildProcess::send_signal(int signal_number) {
    // Once reaped, the pid may belong to another process.
    if (!reaped_) kill(pid_, signal_number);
}

bool ChildProcess::stop() {
    if (group_ != ProcessGroup::own) throw std::logic_error("only a child in a group of its own may be stopped");
    if (reaped_ || kill(pid_, SIGSTOP) != 0) return false;
    // The signal is only on its way when kill returns.
    int status = 0;
    // WUNTRACED reports a stop as well as an end. If the child ended first, this call has reaped
    // it, so its status is stored below for finish.
    while (waitpid(pid_, &status, WUNTRACED) < 0) {
        if (errno != EINTR) return false;
    }
    if (WIFSTOPPED(status)) return true;
    reaped_ = true;
    status_ = status_of(status);
    return false;
}

// Asks without waiting. When the child has ended, this reaps it and keeps the status that finish
// returns later.
bool ChildProcess::running() {
    if (reaped_) return false;
    int status = 0;
    pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == 0) return true;
    reaped_ = true;
    status_ = ended == pid_ ? status_of(status) : ended_by_signal;
    return false;
}

// Closing the input lets a child that reads to the end come to it. Both outputs are drained before
// the wait, since a child blocked on a full pipe would not exit. When the limit passes first, the
// child is killed.
int ChildProcess::finish(std::chrono::milliseconds limit) {
    close_input();
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string_view nothing;
    while (output_ || error_) {
        if (!pump(nothing, deadline)) return reap(true);
    }
    return reap(false);
}

int ChildProcess::reap(bool kill_first) {
    input_.reset();
    output_.reset();
    shut_output_.reset();
    error_.reset();
    // A later call, such as the destructor's after finish, must not wait for the same pid again.
    if (reaped_) return status_;
    if (kill_first) kill(pid_, SIGKILL);
    int status = wait_status(pid_);
    reaped_ = true;
    status_ = kill_first ? overstayed : status;
    return status_;
}
