// A child process with pipes on its standard input, output and error, for
// driving the program under test the way a host does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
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

// Exit status of a child that ended normally, 128 + the signal for one that a
// signal ended, -1 for one that had to be killed because it overstayed.
inline constexpr int overstayed = -1;

class ChildProcess {
public:
    // Runs program with args (argv[0] is program) in exactly the environment
    // given, nothing inherited.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills the child if it has not been reaped, so a failed test leaves nothing behind.
    ~ChildProcess();

    pid_t pid() const { return pid_; }

    // Writes input to the child's standard input while collecting its output,
    // until all of it is written and enough(output so far) holds, or until the
    // limit. Returns whether both happened in time. A child that stops
    // reading (or exits) ends the writing.
    bool exchange(std::string_view input, const std::function<bool(const std::string&)>& enough,
                  std::chrono::milliseconds limit);

    void close_input() { input_.reset(); }

    // Closes standard input, collects output until the child closes both
    // streams, and reaps it. Past the limit the child is killed.
    int finish(std::chrono::milliseconds limit);

    // Everything read so far; a caller may consume from the front of out().
    std::string& out() { return out_; }
    const std::string& err() const { return err_; }

private:
    // One round of poll over whatever is still open; false when the time is up.
    bool pump(std::string_view& pending, std::chrono::steady_clock::time_point deadline);
    int reap(bool kill_first);

    pid_t pid_ = -1;
    bool reaped_ = false;
    Fd input_;
    Fd output_;
    Fd error_;
    std::string out_;
    std::string err_;
};
