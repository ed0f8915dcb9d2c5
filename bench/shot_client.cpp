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
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "image/base64_encode.h"
#include "image/jpeg_encode.h"
#include "image/resample.h"
#include "tests/support/child_process.h"
#include "tests/support/process_cpu.h"
#include "tests/support/resident_memory.h"

namespace {

using Clock = std::chrono::steady_clock;

// The reply with its line feed, as the host reads it; empty when none came.
std::string request(ChildProcess& serve, const std::string& line) {
    serve.write_line(line);
    std::optional<std::string> reply = serve.read_line(std::chrono::seconds(60));
    return reply ? *reply + "\n" : "";
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

    const char* display = std::getenv("DISPLAY");
    ChildProcess serve({argv[1], "serve"}, environment_with_display(display ? display : ""));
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
    double cpu_static = cpu_percent_over(serve.pid(), 10);
    paint(fifo, "animate 30");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double cpu_changing = cpu_percent_over(serve.pid(), 10);
    paint(fifo, "still");

    request(serve, "2 shot 1920 1080 0.75");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long rss_full = resident_kib(serve.pid());

    std::printf("roundtrip_ms %.2f\nfloor_ms %.2f\nreply_bytes %zu\ncpu_static %.2f\ncpu_changing %.2f\nrss_kib %ld\n",
                median(roundtrip_ms), median(floor_ms), reply_bytes, cpu_static, cpu_changing, rss_full);
    serve.finish();
    return 0;
}
