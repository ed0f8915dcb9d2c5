// Pressing keys, every figure a ratio of two things measured side by side in
// one run against a private Xvfb:
//   - `keydown` and `keyup` requests to a running `morvik-input serve` (no
//     pause between the two, as `key` has) against the floor of a key press
//     and release: the bare XTest events, each with a sync, on a connection of
//     our own; for a key named by its character (looked up on the layout,
//     whose changes the server is asked about before the lookup and before
//     the press) and for a named key (no layout);
//   - one-shot `morvik-input key a` against `xdotool key a`, one process each.
// The two sides of a ratio take turns, so a machine that gets busier meanwhile
// slows both alike.
//
//   key_round_trip [SERVE_KEYS] [PROCESS_RUNS] [PROGRAM]    (default 3000, 300 and the built morvik-input)
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/round_trips.h"
#include "bench/timing.h"
#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr uint8_t keycode_a = 38;  // on the server's US layout

// keydown then keyup of key, in one serve session, against the floor's press
// and release of keycode.
Pair serve_keys(const std::string& program, const std::vector<std::string>& environment, XtestFloor& floor,
                const std::string& key, uint8_t keycode, int count) {
    ServeHost serve(program, environment);
    return in_turns(
        count, 100,
        [&](int i) {
            serve.request_ok(std::to_string(2 * i) + " keydown " + key);
            serve.request_ok(std::to_string(2 * i + 1) + " keyup " + key);
        },
        [&](int) {
            floor.key(keycode, true);
            floor.key(keycode, false);
        });
}

}  // namespace

int main(int argc, char** argv) {
    int serve_count = argc > 1 ? std::atoi(argv[1]) : 3000;
    int process_count = argc > 2 ? std::atoi(argv[2]) : 300;
    std::string program = argc > 3 ? argv[3] : MORVIK_INPUT;
    try {
        XvfbServer server;
        std::vector<std::string> env = environment_with_display(server.display());
        XtestFloor floor(server.display());
        Pair layout_keys = serve_keys(program, env, floor, "a", keycode_a, serve_count);
        Pair named_keys = serve_keys(program, env, floor, "Return", 36, serve_count);
        Pair one_shot = in_turns(
            process_count, 10, [&](int) { run_to_success({program, "key", "a"}, env); },
            [&](int) { run_to_success({"xdotool", "key", "a"}, env); });

        std::printf("serve keydown + keyup against XTest press + sync + release + sync (%d each):\n", serve_count);
        print_pair("morvik-input serve, keydown a + keyup a", "XTest a down, up", layout_keys, "<= 2.5");
        print_pair("morvik-input serve, keydown Return + keyup", "XTest Return down, up", named_keys, "<= 2");
        std::printf("one-shot key against xdotool, one process each (%d each; key holds a 15 ms pause):\n",
                    process_count);
        print_pair("morvik-input key a", "xdotool key a", one_shot, "<= 1.5");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "key_round_trip: %s\n", error.what());
        return 1;
    }
    return 0;
}
