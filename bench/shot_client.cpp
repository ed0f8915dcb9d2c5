// The serve side of the capture comparison, in one process so that the
// figures come from the same run:
//   shot_client MORVIK_INPUT PICTURE.bgra OTHER.bgra SW SH PAINTER_FIFO
// runs `MORVIK_INPUT serve` on $DISPLAY, where a painter shows PICTURE, and
// beside it the floor, this program as `shot_client --floor PICTURE.bgra
// OTHER.bgra SW SH` (see floor_server), read the same way; prints
//   changed_ms       median of shot 1280 800 0.75 after the painter switched
//                    between PICTURE and OTHER (and the screen settled), from
//                    the request written to the reply read
//   changed_distinct how many of those replies differed from the one before
//   changed_floor_ms median of the floor's reply of each of those frames
//                    (JPEG at 0.75, base64 and the write), after the same idle time
//   unchanged_ms     median of the same shot repeated on a still screen
//   write_floor_ms   median of the floor writing such a reply line alone again
//   first_ms         median over fresh serve processes of their first shot
//   reply_bytes      the reply line's length
//   cpu_static       CPU of the serve process over 10 s, still screen (percent of a core)
//   cpu_changing     the same while the painter changes the screen 30 times a second
//   rss_kib          resident memory of the serve process with a 1920 x 1080 stream
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/timing.h"
#include "image/base64_encode.h"
#include "image/jpeg_encode.h"
#include "image/resample.h"
#include "tests/support/child_process.h"
#include "tests/support/process_cpu.h"
#include "tests/support/resident_memory.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int shot_w = 1280, shot_h = 800;
const std::string shot_request = "shot 1280 800 0.75";

// The reply with its line feed, as the host reads it; empty when none came.
std::string request(ChildProcess& serve, const std::string& line) {
    serve.write_line(line);
    std::optional<std::string> reply = serve.read_line(std::chrono::seconds(60));
    return reply ? *reply + "\n" : "";
}

void paint(const char* fifo, const std::string& command) {
    std::ofstream out(fifo);
    out << command << "\n";
}

std::vector<uint8_t> read_picture(const char* path, int width, int height) {
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 4);
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
    return picture;
}

std::string reply_line(const std::vector<uint8_t>& frame) {
    std::vector<uint8_t> jpeg = image::encode_jpeg(frame.data(), shot_w, shot_h, shot_w * 4, 0.75);
    return "1 ok " + image::base64_encode(jpeg.data(), jpeg.size()) + "\n";
}

void write_all(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) std::exit(1);
        done += static_cast<size_t>(put);
    }
}

// The frames the stream makes of the pictures: resampled to the shot's size.
std::vector<std::vector<uint8_t>> stream_frames(const std::vector<const char*>& paths, int width, int height) {
    std::vector<std::vector<uint8_t>> frames;
    for (const char* path : paths) {
        std::vector<uint8_t> picture = read_picture(path, width, height);
        std::vector<uint8_t> frame(static_cast<size_t>(shot_w) * shot_h * 4);
        image::resample_bgra({picture.data(), width, height, static_cast<size_t>(width) * 4},
                             {frame.data(), shot_w, shot_h, static_cast<size_t>(shot_w) * 4});
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The floor, as a process that the host reads the way it reads serve: for
// each request line "encode K" it makes the reply line of frame K (JPEG at
// 0.75 and base64) and writes it; for "write K" it writes the line it made
// last for frame K again, which is all a reply kept from before costs.
int floor_server(const char* picture, const char* other, int width, int height) {
    std::vector<std::vector<uint8_t>> frames = stream_frames({picture, other}, width, height);
    std::string made[2];
    char* line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, stdin) > 0) {
        std::string asked(line);
        size_t k = asked.find('1') != std::string::npos ? 1 : 0;
        if (asked.rfind("encode", 0) == 0) made[k] = reply_line(frames[k]);
        write_all(STDOUT_FILENO, made[k]);
    }
    std::free(line);
    return 0;
}

// Shots of a screen that changed since the last one: the painter switches
// picture, settle waits until the frames of it are in. After each, the floor
// makes the reply line of the same frame, after about the same idle time.
struct Changed {
    std::vector<double> shot_ms;
    std::vector<double> floor_ms;
    int distinct = 0;
};

Changed changed_shots(ChildProcess& serve, ChildProcess& floor, const char* fifo, const char* picture,
                      const char* other, int count) {
    std::string previous;
    Changed changed;
    for (int i = 0; i < count; ++i) {
        paint(fifo, std::string("picture ") + (i % 2 ? picture : other));
        request(serve, "0 settle 100 150 3000");
        auto start = Clock::now();
        std::string reply = request(serve, "1 " + shot_request);
        changed.shot_ms.push_back(ms_since(start));
        changed.distinct += reply != previous;
        previous = reply;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        start = Clock::now();
        request(floor, i % 2 ? "encode 0" : "encode 1");
        changed.floor_ms.push_back(ms_since(start));
    }
    return changed;
}

double first_shot_ms(const char* morvik_input, const std::vector<std::string>& environment, int sessions) {
    std::vector<double> times;
    for (int i = 0; i < sessions; ++i) {
        ChildProcess serve({morvik_input, "serve"}, environment);
        // Answered without the display: the process is up and reading.
        request(serve, "0 settle 0 0 0");
        auto start = Clock::now();
        std::string reply = request(serve, "1 " + shot_request);
        times.push_back(ms_since(start));
        if (reply.rfind("1 ok ", 0) != 0) std::fprintf(stderr, "shot_client: a first shot failed\n");
        serve.finish();
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--floor")
        return floor_server(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    if (argc < 7) {
        std::fprintf(stderr, "usage: shot_client MORVIK_INPUT PICTURE.bgra OTHER.bgra SW SH PAINTER_FIFO\n");
        return 1;
    }
    const char* picture_path = argv[2];
    const char* other_path = argv[3];
    const char* fifo = argv[6];
    ChildProcess floor({"/proc/self/exe", "--floor", picture_path, other_path, argv[4], argv[5]}, {});

    const char* display = std::getenv("DISPLAY");
    std::vector<std::string> environment = environment_with_display(display ? display : "");
    double first_ms = first_shot_ms(argv[1], environment, 9);

    ChildProcess serve({argv[1], "serve"}, environment);
    if (request(serve, "0 " + shot_request).rfind("0 ok ", 0) != 0) {
        std::fprintf(stderr, "shot_client: the first shot failed\n");
        return 1;
    }
    Changed changed = changed_shots(serve, floor, fifo, picture_path, other_path, 20);

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string still_line = request(serve, "1 " + shot_request);
    std::vector<double> unchanged_ms;
    std::vector<double> write_floor_ms;
    for (int i = 0; i < 200; ++i) {
        auto start = Clock::now();
        request(serve, "1 " + shot_request);
        unchanged_ms.push_back(ms_since(start));
        start = Clock::now();
        request(floor, "write 0");
        write_floor_ms.push_back(ms_since(start));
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

    std::printf("changed_ms %.3f\nchanged_distinct %d/20\nchanged_floor_ms %.3f\nunchanged_ms %.3f\n"
                "write_floor_ms %.3f\nfirst_ms %.2f\nreply_bytes %zu\n",
                median(changed.shot_ms), changed.distinct, median(changed.floor_ms), median(unchanged_ms),
                median(write_floor_ms), first_ms, still_line.size());
    std::printf("cpu_static %.2f\ncpu_changing %.2f\nrss_kib %ld\n", cpu_static, cpu_changing, rss_full);
    serve.finish();
    return 0;
}
