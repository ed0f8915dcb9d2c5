// What capture costs while the screen changes, in one run:
//   build/bench/capture_cpu [MORVIK_INPUT]
// On a private 1920 x 1080 Xvfb, our painter flips a 100 x 100 square, then
// the whole screen, between black and white 30 times a second. The CPU of the
// serve process and of the X server over 10 s each (percent of one core),
// first before any shot (no stream: the painter's own cost to the server),
// then with a 1280 x 800 stream running; what capture adds to the server is
// the difference. A still screen with the stream running is the idle
// baseline. MORVIK_INPUT defaults to the one built beside this program.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/process_cpu.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr double measured_seconds = 10;

struct Cpu {
    double serve = 0;
    double server = 0;
};

// The time on a CPU of the process's threads, to the nanosecond where the
// scheduler tells it (the clock ticks of cpu_seconds are 10 ms, too coarse
// for a tenth of a point over 10 s).
double precise_cpu_seconds(pid_t pid) {
    std::error_code failed;
    std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", failed);
    if (failed) return cpu_seconds(pid);
    double nanoseconds = 0;
    bool read_any = false;
    for (const auto& task : tasks) {
        std::ifstream stat(task.path() / "schedstat");
        double on_cpu = 0;
        if (stat >> on_cpu) {
            nanoseconds += on_cpu;
            read_any = true;
        }
    }
    return read_any ? nanoseconds / 1e9 : cpu_seconds(pid);
}

// Both processes over the same seconds.
Cpu cpu_over(pid_t serve, pid_t server) {
    double serve_before = precise_cpu_seconds(serve), server_before = precise_cpu_seconds(server);
    std::this_thread::sleep_for(std::chrono::duration<double>(measured_seconds));
    return {(precise_cpu_seconds(serve) - serve_before) / measured_seconds * 100,
            (precise_cpu_seconds(server) - server_before) / measured_seconds * 100};
}

bool told(ChildProcess& painter, const std::string& command) {
    painter.write_line(command);
    return painter.read_line() == "ok";
}

// The painter changing the screen as asked, then both processes' CPU.
std::optional<Cpu> while_painting(ChildProcess& painter, ChildProcess& serve, const XvfbServer& server,
                                  const std::string& animation) {
    if (!told(painter, animation)) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Cpu cpu = cpu_over(serve.pid(), server.pid());
    if (!told(painter, "still")) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return cpu;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tool = argc > 1 ? argv[1] : MORVIK_INPUT;
    XvfbServer server(-1, {"-screen", "0", "1920x1080x24"});
    ChildProcess painter({MORVIK_CAPTURE_PAINTER}, environment_with_display(server.display()));
    ChildProcess serve({tool, "serve"}, environment_with_display(server.display()));
    if (painter.read_line() != "ok") return 1;

    const std::string small = "animate 30 100 100", full = "animate 30 1920 1080";
    std::optional<Cpu> small_alone = while_painting(painter, serve, server, small);
    std::optional<Cpu> full_alone = while_painting(painter, serve, server, full);

    serve.write_line("1 shot 1280 800");
    std::optional<std::string> reply = serve.read_line(std::chrono::seconds(30));
    if (!reply || reply->rfind("1 ok ", 0) != 0 || reply->size() < 1000) {
        std::fprintf(stderr, "capture_cpu: the first shot failed\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Cpu still = cpu_over(serve.pid(), server.pid());
    std::optional<Cpu> small_captured = while_painting(painter, serve, server, small);
    std::optional<Cpu> full_captured = while_painting(painter, serve, server, full);
    if (!small_alone || !full_alone || !small_captured || !full_captured) {
        std::fprintf(stderr, "capture_cpu: the painter did not answer\n");
        return 1;
    }
    // A stream that stopped on the way would have measured nothing.
    serve.write_line("2 settle 0 0 0");
    reply = serve.read_line(std::chrono::seconds(5));
    if (!reply || reply->rfind("2 ok ", 0) != 0 || *reply == "2 ok -1") {
        std::fprintf(stderr, "capture_cpu: the stream stopped: %s\n", reply ? reply->c_str() : "(no reply)");
        return 1;
    }

    std::printf("%s\n", tool.c_str());
    std::printf("CPU over %.0f s each, %% of one core; 1920 x 1080 screen, 1280 x 800 stream\n", measured_seconds);
    std::printf("%-40s %8s %10s %16s\n", "", "serve", "X server", "X: capture adds");
    std::printf("%-40s %8.2f %10.2f\n", "no stream, 100 x 100 flipping 30/s", small_alone->serve, small_alone->server);
    std::printf("%-40s %8.2f %10.2f\n", "no stream, whole screen flipping 30/s", full_alone->serve, full_alone->server);
    std::printf("%-40s %8.2f %10.2f\n", "stream, still screen (idle baseline)", still.serve, still.server);
    std::printf("%-40s %8.2f %10.2f %16.2f\n", "stream, 100 x 100 flipping 30/s", small_captured->serve,
                small_captured->server, small_captured->server - small_alone->server);
    std::printf("%-40s %8.2f %10.2f %16.2f\n", "stream, whole screen flipping 30/s", full_captured->serve,
                full_captured->server, full_captured->server - full_alone->server);
    if (full_captured->serve > 0)
        std::printf("serve, 100 x 100 against whole screen: %.3f\n", small_captured->serve / full_captured->serve);
    serve.finish();
    return 0;
}
