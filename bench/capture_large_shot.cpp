// What one large shot leaves behind in a serve session:
//   build/bench/capture_large_shot [MORVIK_INPUT]
// On a private 1280 x 1024 Xvfb where our painter flips a 400 x 400 square
// once a second (a ticking clock), before and after `shot 8192 8192`: the
// resident memory of the serve process, its CPU over 10 s, and the median
// round trip of `shot 320 200` (21 shots, from the request written to the
// reply read). MORVIK_INPUT defaults to the one built beside this program.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/timing.h"
#include "tests/support/child_process.h"
#include "tests/support/process_cpu.h"
#include "tests/support/resident_memory.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    long rss_kib = 0;
    double cpu_percent = 0;
    double small_shot_ms = 0;
};

// The reply's first bytes, or empty when none came.
std::string request(ChildProcess& serve, const std::string& line) {
    serve.write_line(line);
    std::optional<std::string> reply = serve.read_line(std::chrono::seconds(120));
    return reply ? reply->substr(0, 40) : "";
}

bool shot_ok(ChildProcess& serve, int id, int width, int height) {
    std::string reply = request(serve, std::to_string(id) + " shot " + std::to_string(width) + " " + std::to_string(height));
    return reply.rfind(std::to_string(id) + " ok ", 0) == 0;
}

Figures measure(ChildProcess& serve) {
    Figures figures;
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        Clock::time_point start = Clock::now();
        if (!shot_ok(serve, 100 + i, 320, 200)) std::fprintf(stderr, "capture_large_shot: a small shot failed\n");
        times.push_back(ms_since(start));
    }
    figures.small_shot_ms = median(times);
    figures.cpu_percent = cpu_percent_over(serve.pid(), 10);
    figures.rss_kib = resident_kib(serve.pid());
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tool = argc > 1 ? argv[1] : MORVIK_INPUT;
    XvfbServer server;
    ChildProcess painter({MORVIK_CAPTURE_PAINTER}, environment_with_display(server.display()));
    if (painter.read_line() != "ok") return 1;
    painter.write_line("animate 1");
    if (painter.read_line() != "ok") return 1;

    ChildProcess serve({tool, "serve"}, environment_with_display(server.display()));
    if (!shot_ok(serve, 1, 320, 200)) {
        std::fprintf(stderr, "capture_large_shot: the first shot failed\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Figures before = measure(serve);

    Clock::time_point start = Clock::now();
    bool large = shot_ok(serve, 2, 8192, 8192);
    double large_ms = ms_since(start);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Figures after = measure(serve);

    std::printf("%s\n", tool.c_str());
    std::printf("shot 8192 8192: %s in %.0f ms\n", large ? "ok" : "FAILED", large_ms);
    std::printf("%-44s %12s %12s\n", "", "before", "after");
    std::printf("%-44s %12ld %12ld\n", "resident memory (KiB)", before.rss_kib, after.rss_kib);
    std::printf("%-44s %12.1f %12.1f\n", "CPU over 10 s, clock ticking (% of a core)", before.cpu_percent,
                after.cpu_percent);
    std::printf("%-44s %12.2f %12.2f\n", "shot 320 200, median round trip (ms)", before.small_shot_ms,
                after.small_shot_ms);
    serve.finish();
    return 0;
}
