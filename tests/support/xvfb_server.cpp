#include "tests/support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/child_process.h"

namespace {

constexpr int ready_fd_in_server = 3;
constexpr int startup_wait_ms = 20000;
constexpr std::chrono::seconds stop_wait{3};

// -displayfd: Xvfb writes the display number there once it accepts clients
// (it picks a free one itself when none is given). -noreset: a real desktop
// does not reset when its last client leaves, and neither may ours between two
// one-shot commands.
std::vector<std::string> server_command(int display_number, const std::vector<std::string>& more_arguments,
                                        const std::vector<std::string>& launcher) {
    std::vector<std::string> command = launcher;
    command.push_back("Xvfb");
    if (display_number >= 0) command.push_back(":" + std::to_string(display_number));
    command.insert(command.end(), {"-displayfd", std::to_string(ready_fd_in_server), "-nolisten", "tcp", "-noreset"});
    // Xvfb keeps the first size given for a screen.
    if (std::find(more_arguments.begin(), more_arguments.end(), "-screen") == more_arguments.end())
        command.insert(command.end(), {"-screen", "0", "1280x1024x24"});
    command.insert(command.end(), more_arguments.begin(), more_arguments.end());
    return command;
}

std::string read_display_number(int fd) {
    std::string text;
    while (text.find('\n') == std::string::npos) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, startup_wait_ms) <= 0) throw std::runtime_error("the X server did not become ready");
        char buffer[32];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) throw std::runtime_error("the X server ended before it was ready");
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

}  // namespace

StartedServer start_x_server(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
    Pipe ready = make_pipe();
    Fd quiet(open("/dev/null", O_WRONLY | O_CLOEXEC));
    StartedServer started;
    started.pid = start_process(command, environment,
                                {{ready.write.get(), ready_fd_in_server}, {quiet.get(), 1}, {quiet.get(), 2}});
    // Only the server may hold the write end: its end of stream tells that it died.
    ready.write.reset();
    try {
        started.number = std::stoi(read_display_number(ready.read.get()));
    } catch (...) {
        end_process(started.pid, stop_wait);
        throw;
    }
    return started;
}

XvfbServer::XvfbServer(int display_number, const std::vector<std::string>& more_arguments,
                       const std::vector<std::string>& launcher) {
    StartedServer started =
        start_x_server(server_command(display_number, more_arguments, launcher), environment_with_display(""));
    pid_ = started.pid;
    number_ = started.number;
}

XvfbServer::~XvfbServer() { stop(); }

void XvfbServer::stop() {
    if (pid_ <= 0) return;
    // Xvfb now and then sleeps through a SIGTERM; a test must not wait on it for good.
    end_process(pid_, stop_wait);
    pid_ = -1;
}

XephyrServer::XephyrServer(int width, int height) : host_(-1, {"-screen", "0", std::to_string(width) + "x" +
                                                                                  std::to_string(height) + "x24"}) {
    std::vector<std::string> command{"Xephyr", "-displayfd", std::to_string(ready_fd_in_server), "-nolisten", "tcp",
                                     "-noreset", "-screen", std::to_string(width) + "x" + std::to_string(height)};
    StartedServer started = start_x_server(command, environment_with_display(host_.display()));
    pid_ = started.pid;
    number_ = started.number;
}

XephyrServer::~XephyrServer() {
    if (pid_ > 0) end_process(pid_, stop_wait);
}

void start_outside_picked_numbers(std::optional<XvfbServer>& server) {
    constexpr int first = 6000;
    constexpr int count = 1000;
    int start = static_cast<int>(getpid() % count);
    for (int tried = 0; tried < 50; ++tried) {
        try {
            server.emplace(first + (start + tried) % count);
            return;
        } catch (const std::runtime_error&) {
            // taken: try the next number
        }
    }
    throw std::runtime_error("no free display number from 6000 up");
}

DisplayReservation::DisplayReservation(int display_number)
    : lock_path_("/tmp/.X" + std::to_string(display_number) + "-lock") {
    int fd = open(lock_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0) throw std::runtime_error("display " + std::to_string(display_number) + " is taken");
    // The lock file's format: the owner's process id in 10 columns and a newline.
    std::string owner = std::to_string(getpid());
    owner = std::string(10 - std::min<size_t>(10, owner.size()), ' ') + owner + "\n";
    bool written = write(fd, owner.data(), owner.size()) == static_cast<ssize_t>(owner.size());
    close(fd);
    if (!written) {
        unlink(lock_path_.c_str());
        throw std::runtime_error("cannot write " + lock_path_);
    }
}

DisplayReservation::~DisplayReservation() { unlink(lock_path_.c_str()); }
