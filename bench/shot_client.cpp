// The serve side of the capture comparison, in one process so that the
// figures come from the same run:
//   shot_client MORVIK_INPUT PICTURE.bgra SW SH PAINTER_FIFO
// runs `MORVIK_INPUT serve` on $DISPLAY, where a painter shows PICTURE, and prints
//   roundtrip_ms  median of shot 1280 800 0.75 on the running stream, from the
//                 request written to the reply read
//   floor_ms      median of resampling PICTURE to 1280 x 800, JPEG at 0.75 and
//                 base64, in this process
//   cpu_static    CPU of the serve process over 10 s, still screen (percent of a core)
//   cpu_changing  the same while the painter changes the screen 30 times a second
//   rss_kib       resident memory of the serve process with a 1920 x 1080 stream
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "image/base64_encode.h"
#include "image/jpeg_encode.h"
#include "image/resample.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Serve {
    pid_t pid = -1;
    FILE* to = nullptr;
    FILE* from = nullptr;
};

Serve start_serve(const char* program) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>("serve"), nullptr};
    Serve serve;
    if (posix_spawn(&serve.pid, program, &actions, nullptr, argv, environ) != 0) std::exit(1);
    close(in[0]);
    close(out[1]);
    serve.to = fdopen(in[1], "w");
    serve.from = fdopen(out[0], "r");
    return serve;
}

std::string request(Serve& serve, const std::string& line) {
    std::fprintf(serve.to, "%s\n", line.c_str());
    std::fflush(serve.to);
    char* reply = nullptr;
    size_t capacity = 0;
    ssize_t length = getline(&reply, &capacity, serve.from);
    std::string text = length > 0 ? std::string(reply, static_cast<size_t>(length)) : "";
    std::free(reply);
    return text;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double cpu_seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double cpu_percent_over(pid_t pid, double seconds) {
    double before = cpu_seconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return (cpu_seconds(pid) - before) / seconds * 100;
}

long rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

void paint(const char* fifo, const std::string& command) {
    std::ofstream out(fifo);
    out << command << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: shot_client MORVIK_INPUT PICTURE.bgra SW SH PAINTER_FIFO\n");
        return 1;
    }
    const char* picture_path = argv[2];
    int sw = std::atoi(argv[3]), sh = std::atoi(argv[4]);
    const char* fifo = argv[5];

    std::vector<uint8_t> picture(static_cast<size_t>(sw) * sh * 4);
    std::ifstream(picture_path, std::ios::binary).read(reinterpret_cast<char*>(picture.data()),
                                                      static_cast<std::streamsize>(picture.size()));
    std::vector<uint8_t> scaled(1280 * 800 * 4);
    std::vector<double> floor_ms;
    for (int i = 0; i < 30; ++i) {
        auto start = Clock::now();
        image::resample_bgra({picture.data(), sw, sh, static_cast<size_t>(sw) * 4}, {scaled.data(), 1280, 800, 1280 * 4});
        std::vector<uint8_t> jpeg = image::encode_jpeg(scaled.data(), 1280, 800, 1280 * 4, 0.75);
        std::string text = image::base64_encode(jpeg.data(), jpeg.size());
        floor_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

    Serve serve = start_serve(argv[1]);
    if (request(serve, "0 shot 1280 800 0.75").rfind("0 ok ", 0) != 0) {
        std::fprintf(stderr, "shot_client: the first shot failed\n");
        return 1;
    }
    std::vector<double> roundtrip_ms;
    size_t reply_bytes = 0;
    for (int i = 0; i < 30; ++i) {
        auto start = Clock::now();
        reply_bytes = request(serve, "1 shot 1280 800 0.75").size();
        roundtrip_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double cpu_static = cpu_percent_over(serve.pid, 10);
    paint(fifo, "animate 30");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double cpu_changing = cpu_percent_over(serve.pid, 10);
    paint(fifo, "still");

    request(serve, "2 shot 1920 1080 0.75");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long rss_full = rss_kib(serve.pid);

    std::printf("roundtrip_ms %.2f\nfloor_ms %.2f\nreply_bytes %zu\ncpu_static %.2f\ncpu_changing %.2f\nrss_kib %ld\n",
                median(roundtrip_ms), median(floor_ms), reply_bytes, cpu_static, cpu_changing, rss_full);
    fclose(serve.to);
    int status = 0;
    waitpid(serve.pid, &status, 0);
    return 0;
}
