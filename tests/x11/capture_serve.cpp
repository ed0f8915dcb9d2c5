/*
 * Runs the capture tool and the painter as child processes and talks to both in lines of text, one
 * reply read for each line sent. The tool's standard error goes to a temporary file, which
 * trace_count reads afresh on each call, while its replies come back through the pipe and shot
 * turns them into pictures.
 */
#include "tests/x11/capture_serve.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace x11_test {

namespace {

std::string make_trace_path() {
    char pattern[] = "/tmp/morvik-capture-trace-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    return pattern;
}

std::vector<std::string> traced_environment(const std::string& display) {
    std::vector<std::string> environment = environment_with_display(display);
    environment.push_back("MORVIK_CAPTURE_DEBUG=1");
    return environment;
}

// sh -c 'trace=$1; shift; exec "$@" serve 2>"$trace"' sh TRACE [LAUNCHER...] MORVIK_INPUT
std::vector<std::string> serve_command(const std::string& trace_path, const std::vector<std::string>& launcher) {
    // The shell takes $1 as the trace file and shifts it off, so "$@" is the launcher followed by
    // the tool. Because of exec the shell is replaced, and the child's process id is not that of a
    // waiting shell.
    std::vector<std::string> command{"/bin/sh", "-c", "trace=$1; shift; exec \"$@\" serve 2>\"$trace\"", "sh",
                                     trace_path};
    command.insert(command.end(), launcher.begin(), launcher.end());
    command.push_back(MORVIK_INPUT);
    return command;
}

}  // namespace

TracedServe::TracedServe(const std::string& display, const std::vector<std::string>& launcher)
    : trace_path_(make_trace_path()), child_(serve_command(trace_path_, launcher), traced_environment(display)) {}

TracedServe::~TracedServe() { unlink(trace_path_.c_str()); }

std::string TracedServe::request(const std::string& line, std::chrono::milliseconds wait) {
    child_.write_line(line);
    std::optional<std::string> reply = child_.read_line(wait);
    return reply ? *reply : "(no reply)";
}

int TracedServe::trace_count() const {
    std::ifstream file(trace_path_);
    int n = 0;
    // rfind from position 0 can match only at the start of the line; the comparison adds 1 or 0.
    for (std::string line; std::getline(file, line);) n += line.rfind("[capture] ", 0) == 0;
    return n;
}

CapturePainter::CapturePainter(const std::string& display)
    : child_({MORVIK_CAPTURE_PAINTER}, environment_with_display(display)) {
    // This first "ok" comes without a command. Left unread, it would be taken as the answer to the
    // first paint.
    EXPECT_EQ(child_.read_line(), "ok");
}

CapturePainter::~CapturePainter() { child_.finish(std::chrono::seconds(5)); }

void CapturePainter::paint(const std::string& command) {
    child_.write_line(command);
    EXPECT_EQ(child_.read_line(), "ok") << command;
}

std::optional<Picture> shot(TracedServe& serve, const std::string& id, int width, int height) {
    std::string reply = serve.request(id + " shot " + std::to_string(width) + " " + std::to_string(height));
    std::optional<std::vector<uint8_t>> jpeg = shot_bytes(reply, id);
    if (!jpeg) {
        ADD_FAILURE() << reply.substr(0, 120);
        return std::nullopt;
    }
    return decode_jpeg(*jpeg);
}

std::string settle_until_stopped(TracedServe& serve, const std::string& id) {
    std::string settled;
    // At most 100 requests with 50 ms pauses; after that the last reply is returned as it is, for
    // the caller's comparison to fail on.
    for (int i = 0; i < 100 && settled != id + " ok -1"; ++i) {
        settled = serve.request(id + " settle 0 0 0");
        if (settled != id + " ok -1") std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return settled;
}

}  // namespace x11_test
