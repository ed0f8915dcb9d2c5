// Running programs as child processes, the way a host drives the tool: once to
// its end with bytes on standard input, or as a session written to and read
// from line by line. Standard output and error are collected together, so a
// child never blocks on a full pipe that nobody reads.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Owns one file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

// Both ends close on exec; a child gets one only through an FdMapping.
struct Pipe {
    Fd read;
    Fd write;
};
Pipe make_pipe();
// A connected pair of stream sockets, both ends close on exec: read is ours,
// write the child's.
Pipe make_socket_pair();

struct FdMapping {
    int ours;
    int child;  // the descriptor number it gets in the child
};

// The exit status of a child that did not exit: a signal ended it, or we did.
inline constexpr int ended_by_signal = -1;
inline constexpr int overstayed = -2;  // killed because it ran past its time limit

// Whether a child stays in our process group or leads one of its own. A child
// that a test stops must lead its own: when the group of a stopped process
// loses its last member whose parent is in another group of the session (the
// shell job that started the test run ends, say), the kernel hangs up the
// whole group (SIGHUP, then SIGCONT), and a hung-up tool ends. Alone in its
// group, with us as its parent in another one, it is never hung up so.
enum class ProcessGroup { ours, own };

// What a child's standard output is: a pipe, or a stream socket, as some hosts
// give it (node's child processes, for one).
enum class OutputKind { pipe, socket };

// Starts command (command[0] looked up in our PATH unless it holds a slash) in
// exactly that environment, with the default handling of SIGPIPE and no
// signal blocked, as under a real host. Descriptors not mapped are those of
// this process, minus the close-on-exec ones. Throws when it cannot start.
pid_t start_process(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                    const std::vector<FdMapping>& descriptors, ProcessGroup group = ProcessGroup::ours);
// Waits for the process to end: its exit status or ended_by_signal.
int wait_status(pid_t pid);
// The same, or overstayed (then it is killed) when it has not ended within the limit.
int wait_status_within(pid_t pid, std::chrono::milliseconds limit);
// Asks the process to end (SIGTERM) and reaps it; one still there after the
// grace time (a server that sleeps through the signal) is killed.
void end_process(pid_t pid, std::chrono::milliseconds grace);

// The environment of this process with DISPLAY replaced, or removed when display is empty.
std::vector<std::string> environment_with_display(const std::string& display);

struct Outcome {
    int exit_status = ended_by_signal;  // or overstayed
    std::string out;
    std::string err;
};

// Runs command to its end with stdin_bytes on its standard input (then closed);
// past the limit it is killed and its status is overstayed.
Outcome run(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            std::string_view stdin_bytes = {}, std::chrono::milliseconds limit = std::chrono::seconds(60));

// A child whose standard input and error are pipes to us, and its standard
// output a pipe or a socket.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                 ProcessGroup group = ProcessGroup::ours, OutputKind output = OutputKind::pipe);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills the child if it has not been reaped, so a failed test leaves nothing behind.
    ~ChildProcess();

    pid_t pid() const { return pid_; }

    // Writes all of bytes while collecting the child's output; false when the
    // child stopped reading (or ended) first, or the time ran out.
    bool write(std::string_view bytes, std::chrono::milliseconds limit = std::chrono::seconds(60));
    // The line and a line feed; throws when the child no longer reads them.
    void write_line(const std::string& line);
    // The next line of standard output without its line feed; none when the
    // child closed its output or nothing came within the wait.
    std::optional<std::string> read_line(std::chrono::milliseconds wait = std::chrono::seconds(10));
    void close_input() { input_.reset(); }
    // Stops reading its standard output, as a host that went away: its next
    // write there fails.
    void close_output() { output_.reset(); }
    // A socket only: stops reading it without closing it, as a host that shuts
    // it down for reading: the child's writes fail, and until one does nothing
    // tells it so.
    void shut_output_for_reading();

    void send_signal(int signal_number);
    // Stops it (SIGSTOP) and waits until it has stopped: from then on it runs
    // nothing until SIGCONT. False when it ended instead (it is reaped then).
    // Only for a child started in a group of its own (see ProcessGroup).
    bool stop();
    // Whether it has not ended yet; one that has is reaped here.
    bool running();
    // Closes its standard input, collects its output until it closes both
    // streams, and reaps it: its exit status, ended_by_signal, or overstayed
    // (then it was killed) past the limit.
    int finish(std::chrono::milliseconds limit = std::chrono::seconds(60));

    // Standard output not taken by read_line yet, and all of standard error,
    // as far as they have been collected.
    const std::string& unread() const { return out_; }
    const std::string& err() const { return err_; }

private:
    // One round of poll over whatever is still open, writing from pending;
    // false when the time is up.
    bool pump(std::string_view& pending, std::chrono::steady_clock::time_point deadline);
    int reap(bool kill_first);

    pid_t pid_ = -1;
    ProcessGroup group_;
    bool reaped_ = false;
    int status_ = ended_by_signal;
    Fd input_;
    Fd output_;
    Fd shut_output_;  // shut down for reading: read no more, kept open until the child is reaped
    Fd error_;
    std::string out_;
    size_t searched_ = 0;  // of out_, found without a line feed
    std::string err_;
};
