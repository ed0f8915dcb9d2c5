/*
 * Starts a program on three pipes with posix_spawn and drives it from a single thread. The
 * constructor keeps the parent's pipe ends, and exchange and finish both loop over pump, which
 * polls the open descriptors, writes what is pending and appends what arrives to out_ and err_. An
 * Fd that has become empty is how the loops learn that a stream is over. A run ends in reap,
 * called by finish or, failing that, by the destructor; finish is meant to be called once, because
 * reap waits for pid_ without looking at reaped_.
 */
#include "tests/e2e/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace {

struct Pipe {
    Fd read;
    Fd write;
};

Pipe make_pipe() {
    int ends[2];
    // Close-on-exec leaves the child only the copies dup2 makes. Otherwise it would also hold the
    // write end of its own standard input and never see it end.
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    return {Fd(ends[0]), Fd(ends[1])};
}

// The pointers borrow from texts, which must stay alive and unchanged until the spawn is done. The
// closing null marks the end of the array for posix_spawn.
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
    // Poll takes a negative timeout as "wait for ever", so a deadline already past becomes 0.
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Reads what is there; on end of stream or error the descriptor is closed.
void drain(Fd& fd, std::string& into) {
    char chunk[65536];
    // One read per call: poll has reported the descriptor, so this blocking read does not wait,
    // while a second one might.
    ssize_t got = read(fd.get(), chunk, sizeof chunk);
    if (got > 0) {
        into.append(chunk, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        fd.reset();
    }
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int Fd::release() {
    // Gives up ownership without closing; the descriptor is now the caller's to close.
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment) {
    // A child that dies while we write must fail the test, not kill it.
    std::signal(SIGPIPE, SIG_IGN);

    Pipe in = make_pipe();
    Pipe out = make_pipe();
    Pipe err = make_pipe();

    SpawnActions actions;
    posix_spawn_file_actions_adddup2(&actions.actions, in.read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions.actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions.actions, err.write.get(), STDERR_FILENO);

    // The child gets the default handling of SIGPIPE back, as under a real host.
    SpawnAttributes attributes;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes.attributes, &defaults);
    // An empty mask, so that signals blocked in the calling thread do not start out blocked in the
    // child.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes.attributes, &none);
    posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), program);
    std::vector<char*> argv_pointers = c_strings(argv);
    std::vector<char*> env_pointers = c_strings(environment);
    int failed = posix_spawn(&pid_, program.c_str(), &actions.actions, &attributes.attributes,
                             argv_pointers.data(), env_pointers.data());
    // posix_spawn returns the error number instead of setting errno. Throwing from the constructor
    // also keeps the destructor from running, so reap never signals a pid_ that is no child.
    if (failed != 0) throw std::runtime_error("posix_spawn " + program + ": " + std::strerror(failed));

    // The child's ends stay in the local pipes and close on return. If the parent kept out.write
    // open, output_ would never reach end of stream.
    input_ = std::move(in.write);
    output_ = std::move(out.read);
    error_ = std::move(err.read);
    // A blocking write of a long input could wait on a child that is itself waiting for its full
    // output pipe to be read.
    fcntl(input_.get(), F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    if (!reaped_) reap(true);
}

bool ChildProcess::pump(std::string_view& pending, std::chrono::steady_clock::time_point deadline) {
    pollfd watched[3];
    nfds_t count = 0;
    // An idle input pipe with room is writable at once, so watching it with nothing to send would
    // make the loop spin.
    bool writing = input_ && !pending.empty();
    if (writing) watched[count++] = {input_.get(), POLLOUT, 0};
    if (output_) watched[count++] = {output_.get(), POLLIN, 0};
    if (error_) watched[count++] = {error_.get(), POLLIN, 0};
    if (count == 0) return true;

    int ready = poll(watched, count, milliseconds_until(deadline));
    if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    // Covers both a timeout and an interrupted poll; with time left the caller simply makes
    // another round.
    if (ready <= 0) return std::chrono::steady_clock::now() < deadline;

    for (nfds_t i = 0; i < count; ++i) {
        // Poll also reports hang-ups and errors that were not asked for; the read or write below
        // then finds out which it is.
        if (watched[i].revents == 0) continue;
        if (writing && watched[i].fd == input_.get()) {
            ssize_t wrote = write(input_.get(), pending.data(), pending.size());
            if (wrote > 0) {
                pending.remove_prefix(static_cast<size_t>(wrote));
            } else if (wrote < 0 && errno != EAGAIN && errno != EINTR) {
                pending = {};  // the child no longer reads
                input_.reset();
            }
        } else if (output_ && watched[i].fd == output_.get()) {
            drain(output_, out_);
        } else if (error_ && watched[i].fd == error_.get()) {
            drain(error_, err_);
        }
    }
    return true;
}

bool ChildProcess::exchange(std::string_view input, const std::function<bool(const std::string&)>& enough,
                            std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Checked before polling, so output left over from an earlier exchange can already be
        // enough.
        if ((input.empty() || !input_) && enough(out_)) return true;
        if (!output_ && !error_ && (input.empty() || !input_)) return false;  // nothing more will come
        if (!pump(input, deadline)) return false;
    }
}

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
    if (kill_first) kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // From here the system may reuse the pid, so the destructor must not kill it any more.
    reaped_ = true;
    input_.reset();
    output_.reset();
    error_.reset();
    if (kill_first) return overstayed;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGTERM, signal 15, gives 143.
    return 128 + WTERMSIG(status);
}
