// Moving the pointer: a `move` request to a running `morvik-input serve`
// (write the line, read the reply) against `xdotool mousemove X Y` started as
// one process per move, and a one-shot `morvik-input move` for the same
// process-per-move shape. Runs its own Xvfb and prints the medians and ratios.
//
//   pointer_round_trip [SERVE_MOVES] [PROCESS_MOVES]    (default 5000 and 300)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// The next pointer position: a walk over the screen, never twice the same spot in a row.
std::pair<int, int> point(int i) { return {100 + (i * 37) % 1000, 100 + (i * 53) % 800}; }

double median_us(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double time_us(Clock::time_point since) {
    return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
}

double serve_moves(const std::string& display, int moves) {
    ChildProcess serve({MORVIK_INPUT, "serve"}, environment_with_display(display));
    std::vector<double> samples;
    for (int i = -100; i < moves; ++i) {  // the first hundred warm up and are not counted
        auto [x, y] = point(i + 100);
        std::string line = std::to_string(i) + " move " + std::to_string(x) + " " + std::to_string(y);
        Clock::time_point started = Clock::now();
        serve.write_line(line);
        std::optional<std::string> reply = serve.read_line();
        if (i >= 0) samples.push_back(time_us(started));
        if (!reply) throw std::runtime_error("serve stopped answering");
        if (*reply != std::to_string(i) + " ok ") throw std::runtime_error("unexpected reply: " + *reply);
    }
    serve.finish();
    return median_us(samples);
}

double process_moves(const std::string& display, const std::vector<std::string>& command_head, int moves) {
    std::vector<std::string> env = environment_with_display(display);
    std::vector<double> samples;
    for (int i = 0; i < moves; ++i) {
        auto [x, y] = point(i);
        std::vector<std::string> command = command_head;
        command.push_back(std::to_string(x));
        command.push_back(std::to_string(y));
        Clock::time_point started = Clock::now();
        int status = wait_status(start_process(command, env, {}));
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
        XvfbServer server;
        double serve = serve_moves(server.display(), serve_count);
        double xdotool = process_moves(server.display(), {"xdotool", "mousemove"}, process_count);
        double one_shot = process_moves(server.display(), {MORVIK_INPUT, "move"}, process_count);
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
