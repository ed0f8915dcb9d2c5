// Running programs as child processes: to completion, or as a session that is
// written to and read from line by line.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace x11_test {

struct FdMapping {
    int ours;
    int child;  // the descriptor number it gets in the child
};

// Starts command (looked up in PATH) with that environment; throws when it
// cannot be started. Descriptors not mapped are those of this process, minus
// the close-on-exec ones.
pid_t start_process(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                    const std::vector<FdMapping>& descriptors);
// Waits for the process to end: its exit status, -1 when it did not exit normally.
int wait_status(pid_t pid);

// The environment of this process with DISPLAY replaced, or removed when display is empty.
std::vector<std::string> environment_with_display(const std::string& display);

struct Outcome {
    int exit_status = -1;  // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// Runs program with arguments and environment, standard input empty, and
// waits for it to end.
Outcome run(const std::vector<std::string>& command, const std::vector<std::string>& environment);

// A child whose standard input and output are pipes to us; standard error is ours.
class Child {
public:
    Child(const std::vector<std::string>& command, const std::vector<std::string>& environment);
    ~Child();  // closes the pipes, then kills the child if it is still running
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void write_line(const std::string& line);
    // The next line without its line feed; none when the child closed its
    // output or nothing came within the wait.
    std::optional<std::string> read_line(std::chrono::milliseconds wait = std::chrono::seconds(10));
    // Closes our end of its standard input and waits for it to end: its exit
    // status, -1 when a signal ended it.
    int finish();
    void send_signal(int signal_number);
    bool running();

private:
    pid_t pid_ = -1;  // -1 once it has been waited for
    int exit_status_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string pending_;
};

}  // namespace x11_test
