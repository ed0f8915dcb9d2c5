// Runs each of several commands many times in turns (fork, exec, wait) and
// prints each one's median time: machine load that changes meanwhile weighs
// on all of them alike.
//
//   run_in_turns RUNS COMMAND... [:: COMMAND...]...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "tests/support/child_process.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: run_in_turns RUNS COMMAND... [:: COMMAND...]...\n");
        return 2;
    }
    int runs = std::atoi(argv[1]);
    std::vector<std::vector<std::string>> commands(1);
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "::") == 0)
            commands.emplace_back();
        else
            commands.back().emplace_back(argv[i]);
    }
    std::vector<std::string> environment = environment_with_display(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    std::vector<std::vector<double>> times(commands.size());
    try {
        for (int run = 0; run < runs; ++run) {
            for (size_t c = 0; c < commands.size(); ++c) {
                auto started = std::chrono::steady_clock::now();
                int status = wait_status(start_process(commands[c], environment, {}));
                times[c].push_back(ms_since(started));
                if (status != 0) throw std::runtime_error(commands[c][0] + " failed");
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "run_in_turns: %s\n", error.what());
        return 1;
    }
    for (size_t c = 0; c < commands.size(); ++c) {
        std::string line;
        for (const std::string& word : commands[c]) line += word + " ";
        std::printf("%7.2f ms  %s\n", median(times[c]), line.c_str());
    }
    return 0;
}
