// One character off the keymap typed by a process of its own, from its start
// to its end (when its keymap is back as it was): `morvik-input type` of é
// against `xdotool type` of è, in turns, with no window focused (a bare Xvfb,
// whose keys go nowhere) and into a GTK entry, which answers pings. In the
// entry, every character must arrive right: the line that it holds is
// checked at the end.
//
//   type_one_shot [ROUNDS] [PROGRAM...]    (default 40, this build's morvik-input)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/timing.h"
#include "bench/typing_session.h"
#include "tests/clients/gtk_entry.h"
#include "tests/support/child_process.h"
#include "tests/support/text_compare.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

void one_shot(const char* where, bool into_gtk, int rounds, const std::vector<std::string>& programs) {
    XvfbServer server;
    std::vector<std::string> env = utf8_environment(server.display());
    std::unique_ptr<GtkEntry> entry;
    if (into_gtk) entry = std::make_unique<GtkEntry>(server.display());
    std::vector<std::vector<double>> ours(programs.size());
    std::vector<double> xdotool;
    std::string asked;
    for (int round = -1; round < rounds; ++round) {  // the first round warms up and is not counted
        for (size_t p = 0; p < programs.size(); ++p) {
            Clock::time_point started = Clock::now();
            Outcome typed = run({programs[p], "type"}, env, "é");
            if (round >= 0) ours[p].push_back(ms_since(started));
            if (typed.exit_status != 0) throw std::runtime_error("type: " + typed.err);
            asked += "é";
        }
        Clock::time_point started = Clock::now();
        if (wait_status(start_process({"xdotool", "type", "--", "è"}, env, {})) != 0)
            throw std::runtime_error("xdotool type failed");
        if (round >= 0) xdotool.push_back(ms_since(started));
        asked += "è";
        // Each starts on a quiet display, as a command of an agent does.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string wrong = "";
    if (entry) {
        wait_status(start_process({"xdotool", "key", "Return"}, env, {}));
        std::optional<std::string> line = entry->line_typed(std::chrono::seconds(10));
        wrong = ", " + std::to_string(wrong_characters(asked, line.value_or(""))) + " wrong";
    }
    std::printf("\n%s (median of %d, in turns%s):\n", where, rounds, wrong.c_str());
    for (size_t p = 0; p < programs.size(); ++p)
        std::printf("  %-40s type é  %7.2f ms   / xdotool: %5.2fx\n", programs[p].c_str(), median(ours[p]),
                    median(ours[p]) / median(xdotool));
    std::printf("  %-40s type è  %7.2f ms\n", "xdotool", median(xdotool));
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 40;
    std::vector<std::string> programs(argv + std::min(argc, 2), argv + argc);
    if (programs.empty()) programs.push_back(MORVIK_INPUT);
    try {
        one_shot("no window focused", false, rounds, programs);
        one_shot("into a GTK entry", true, rounds, programs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "type_one_shot: %s\n", error.what());
        return 1;
    }
    return 0;
}
