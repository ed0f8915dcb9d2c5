// Moving and reading the pointer, every figure a ratio of two things measured
// side by side in one run against a private Xvfb:
//   - a `move` request to a running `morvik-input serve` (write the line, read
//     the reply) against the floor of any move: the bare XTest motion and a
//     sync on a connection of our own; and, to tell the two costs apart, a
//     request that serve answers without asking the X server anything;
//   - one-shot `morvik-input move X Y` against `xdotool mousemove X Y`, and
//     `morvik-input cursor` against `xdotool getmouselocation`, one process each.
// The two sides of a ratio take turns, so a machine that gets busier meanwhile
// slows both alike.
//
//   pointer_round_trip [SERVE_MOVES] [PROCESS_RUNS]    (default 5000 and 300)
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/round_trips.h"
#include "bench/timing.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"

namespace {

// The next pointer position: a walk over the screen, never twice the same spot in a row.
std::pair<int, int> point(int i) { return {100 + (i * 37) % 1000, 100 + (i * 53) % 800}; }

std::vector<std::string> with_point(std::vector<std::string> command, int i) {
    auto [x, y] = point(i);
    command.push_back(std::to_string(x));
    command.push_back(std::to_string(y));
    return command;
}

}  // namespace

int main(int argc, char** argv) {
    int serve_count = argc > 1 ? std::atoi(argv[1]) : 5000;
    int process_count = argc > 2 ? std::atoi(argv[2]) : 300;
    try {
        XvfbServer server;
        std::vector<std::string> env = environment_with_display(server.display());

        XtestFloor floor(server.display());
        Pair serve_moves;
        Pair no_x_work;
        {
            ServeHost serve(MORVIK_INPUT, env);
            serve_moves = in_turns(
                serve_count, 100,
                [&](int i) {
                    auto [x, y] = point(i);
                    serve.request_ok(std::to_string(i) + " move " + std::to_string(x) + " " + std::to_string(y));
                },
                [&](int i) {
                    auto [x, y] = point(i + 1);  // elsewhere than the serve move just before
                    floor.move(x, y);
                });
            // What the line protocol itself costs: a request that the tool
            // answers without asking the server anything.
            no_x_work = in_turns(
                serve_count, 100,
                [&](int i) {
                    std::string id = std::to_string(i);
                    std::string reply = serve.request(id + " frobnicate");
                    if (reply.rfind(id + " err ", 0) != 0) throw std::runtime_error("unexpected reply: " + reply);
                },
                [&](int i) {
                    auto [x, y] = point(i);
                    floor.move(x, y);
                });
        }

        Pair moves = in_turns(
            process_count, 10, [&](int i) { run_to_success(with_point({MORVIK_INPUT, "move"}, i), env); },
            [&](int i) { run_to_success(with_point({"xdotool", "mousemove"}, i + 1), env); });
        Pair cursors = in_turns(
            process_count, 10, [&](int) { run_to_success({MORVIK_INPUT, "cursor"}, env); },
            [&](int) { run_to_success({"xdotool", "getmouselocation"}, env); });

        std::printf("serve move round trip against the XTest motion + sync floor (%d each):\n", serve_count);
        print_pair("morvik-input serve, move", "XTest motion + GetInputFocus", serve_moves, "<= 1.5");
        std::printf("  of which the line protocol alone (a request answered without X): %.1f us, %.2f of the floor;\n"
                    "  the move less that: %.2f of the floor\n\n",
                    median(no_x_work.ours), median(no_x_work.ours) / median(no_x_work.other),
                    (median(serve_moves.ours) - median(no_x_work.ours)) / median(serve_moves.other));
        std::printf("one-shot move against xdotool, one process each (%d each):\n", process_count);
        print_pair("morvik-input move X Y", "xdotool mousemove X Y", moves, "<= 0.8");
        std::printf("one-shot cursor against xdotool, one process each (%d each):\n", process_count);
        print_pair("morvik-input cursor", "xdotool getmouselocation", cursors, "<= 0.8");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pointer_round_trip: %s\n", error.what());
        return 1;
    }
    return 0;
}
