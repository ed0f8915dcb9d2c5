// Moving the pointer: a `move` request to a running `morvik-input serve`
// (write the line, read the reply) against `xdotool mousemove X Y` started as
// one process per move, and a one-shot `morvik-input move` for the same
// process-per-move shape. Runs its own Xvfb and prints the medians and ratios.
//
//   pointer_round_trip [SERVE_MOVES] [PROCESS_MOVES]    (default 5000 and 300)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The next pointer position: a walk over the screen, never twice the same spot in a row.
std::pair<int, int> point(int i) { return {100 + (i * 37) % 1000, 100 + (i * 53) % 800}; }

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

std::vector<std::string> environment(const std::string& display) {
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0) out.emplace_back(*entry);
    out.push_back("DISPLAY=" + display);
    return out;
}

pid_t start(std::vector<std::string> command, std::vector<std::string> env,
            const std::vector<std::pair<int, int>>& descriptors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (auto [ours, theirs] : descriptors) posix_spawn_file_actions_adddup2(&actions, ours, theirs);
    std::vector<char*> argv = pointers(command);
    std::vector<char*> envp = pointers(env);
    pid_t pid = -1;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(failed));
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private Xvfb for the run; it picks a free display and says when it is ready.
struct Server {
    pid_t pid = -1;
    std::string display;

    Server() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        pid = start({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                    environment(""), {{ends[1], 3}, {quiet, 1}, {quiet, 2}});
        close(ends[1]);
        close(quiet);
        char number[32] = {};
        pollfd ready{ends[0], POLLIN, 0};
        ssize_t got = poll(&ready, 1, 20000) > 0 ? read(ends[0], number, sizeof number - 1) : -1;
        close(ends[0]);
        if (got <= 0) throw std::runtime_error("Xvfb did not start");
        display = ":" + std::to_string(std::atoi(number));
    }
    ~Server() {
        kill(pid, SIGTERM);
        wait_for(pid);
    }
};

// morvik-input serve with its standard input and output on pipes.
struct ServeSession {
    pid_t pid = -1;
    int to = -1;
    FILE* from = nullptr;

    explicit ServeSession(const std::string& display) {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid = start({MORVIK_INPUT, "serve"}, environment(display), {{in[0], 0}, {out[1], 1}});
        close(in[0]);
        close(out[1]);
        to = in[1];
        from = fdopen(out[0], "r");
    }
    ~ServeSession() {
        close(to);
        fclose(from);
        wait_for(pid);
    }

    std::string ask(const std::string& line) {
        if (write(to, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            throw std::runtime_error("serve stopped reading");
        char reply[256];
        if (fgets(reply, sizeof reply, from) == nullptr) throw std::runtime_error("serve stopped answering");
        return reply;
    }
};

double median_us(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double time_us(Clock::time_point since) {
    return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
}

double serve_moves(const std::string& display, int moves) {
    ServeSession serve(display);
    std::vector<double> samples;
    for (int i = -100; i < moves; ++i) {  // the first hundred warm up and are not counted
        auto [x, y] = point(i + 100);
        std::string line = std::to_string(i) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n";
        Clock::time_point started = Clock::now();
        std::string reply = serve.ask(line);
        if (i >= 0) samples.push_back(time_us(started));
        if (reply != std::to_string(i) + " ok \n") throw std::runtime_error("unexpected reply: " + reply);
    }
    return median_us(samples);
}

double process_moves(const std::string& display, const std::vector<std::string>& command_head, int moves) {
    std::vector<std::string> env = environment(display);
    std::vector<double> samples;
    for (int i = 0; i < moves; ++i) {
        auto [x, y] = point(i);
        std::vector<std::string> command = command_head;
        command.push_back(std::to_string(x));
        command.push_back(std::to_string(y));
        Clock::time_point started = Clock::now();
        int status = wait_for(start(command, env, {}));
        samples.push_back(time_us(started));
        if (status != 0) throw std::runtime_error(command[0] + " failed");
    }
    return median_us(samples);
}

}  // namespace

int main(int argc, char** argv) {
    int serve_count = argc > 1 ? std::atoi(argv[1]) : 5000;
    int process_count = argc > 2 ? std::atoi(argv[2]) : 300;
    try {
        Server server;
        double serve = serve_moves(server.display, serve_count);
        double xdotool = process_moves(server.display, {"xdotool", "mousemove"}, process_count);
        double one_shot = process_moves(server.display, {MORVIK_INPUT, "move"}, process_count);
        std::printf("morvik-input serve, move round trip:   median %8.1f us  (%d moves)\n", serve, serve_count);
        std::printf("xdotool mousemove, one process each:   median %8.1f us  (%d moves)\n", xdotool,
                    process_count);
        std::printf("morvik-input move, one process each:   median %8.1f us  (%d moves)\n", one_shot,
                    process_count);
        std::printf("xdotool / serve: %.1fx    xdotool / one-shot: %.2fx\n", xdotool / serve, xdotool / one_shot);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pointer_round_trip: %s\n", error.what());
        return 1;
    }
    return 0;
}
