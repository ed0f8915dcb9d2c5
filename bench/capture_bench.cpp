// The capture side's hot paths: frame intake, resampling, JPEG, base64.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "capture/capture.h"
#include "capture/frame_intake.h"
#include "platform/capture.h"
#include "image/base64_encode.h"
#include "image/jpeg_encode.h"
#include "image/resample.h"

namespace {

// Something between noise and flat colour, like a desktop: bands with detail.
std::shared_ptr<platform::Frame> screen_like(int32_t width, int32_t height) {
    std::shared_ptr<platform::Frame> frame = platform::make_frame(width, height);
    // The seed is fixed, so two calls with the same size give pixel-for-pixel equal pictures in
    // separate buffers, and runs can be compared with each other.
    uint32_t seed = 12345;
    for (int32_t y = 0; y < height; ++y) {
        // Rows are found by the frame's stride, which need not equal width * 4.
        uint8_t* row = frame->storage.get() + static_cast<size_t>(y) * frame->stride;
        for (int32_t x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Bands are 16 rows high and every third one holds marks: rows 0 to 15, then 48 to 63.
            // In those, about a quarter of the pixels are dark. The seed moves on at every pixel,
            // marked or not, and wraps as unsigned arithmetic may.
            bool text = (y / 16) % 3 == 0 && (seed >> 16) % 4 == 0;
            // Runs from 200 at the left edge to 239 at the right (x = 1919 of 1920 adds 39), so
            // taking 10 or 30 off below cannot wrap.
            uint8_t base = static_cast<uint8_t>(200 + (x * 40) / width);
            row[x * 4 + 0] = text ? 20 : base;
            row[x * 4 + 1] = text ? 20 : static_cast<uint8_t>(base - 10);
            row[x * 4 + 2] = text ? 20 : static_cast<uint8_t>(base - 30);
            row[x * 4 + 3] = 255;
        }
    }
    return frame;
}

// One frame through intake: grid sampling, comparison, the exchange of latest.
void frame_intake(benchmark::State& state) {
    capture::capture_init();
    auto width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
    // Both frames hold equal pixels, so alternating them changes the buffer on each pass but not
    // the picture. They are built before the loop to keep that cost out of the timing.
    platform::FrameRef frames[2] = {screen_like(width, height), screen_like(width, height)};
    size_t i = 0;
    for (auto _ : state)
        capture::take_in_frame({platform::frame_status_complete, frames[i++ & 1], std::nullopt},
                               platform::OutputType::screen);
}
BENCHMARK(frame_intake)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// The same frames said to differ only in a 70 x 70 box, as a 100 x 100 change
// of a 1920 x 1080 screen is in a 1280 x 800 frame.
void frame_intake_changed(benchmark::State& state) {
    capture::capture_init();
    platform::FrameRef frames[2] = {screen_like(1280, 800), screen_like(1280, 800)};
    // Centred in the frame: 605 + 35 = 640 and 365 + 35 = 400. The 100 pixels scale to about 67
    // across (1280 / 1920) and 74 down (800 / 1080), hence 70.
    std::vector<platform::FrameBox> changed{{605, 365, 70, 70}};
    size_t i = 0;
    for (auto _ : state)
        capture::take_in_frame({platform::frame_status_complete, frames[i++ & 1], changed},
                               platform::OutputType::screen);
}
BENCHMARK(frame_intake_changed)->Unit(benchmark::kMicrosecond);

void resample(benchmark::State& state) {
    std::shared_ptr<platform::Frame> from = screen_like(1920, 1080);
    auto width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
    // One target serves every pass, so its allocation is not timed.
    std::shared_ptr<platform::Frame> to = platform::make_frame(width, height);
    for (auto _ : state)
        image::resample_bgra({from->pixels(), from->width, from->height, from->stride},
                             {to->storage.get(), to->width, to->height, to->stride});
}
BENCHMARK(resample)->Args({1280, 800})->Args({800, 450})->Unit(benchmark::kMillisecond);

// What a 100 x 100 change of the source costs to carry through to the target.
void resample_changed(benchmark::State& state) {
    std::shared_ptr<platform::Frame> from = screen_like(1920, 1080);
    auto width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
    std::shared_ptr<platform::Frame> to = platform::make_frame(width, height);
    image::SourcePixels source{from->pixels(), from->width, from->height, from->stride};
    image::TargetPixels target{to->storage.get(), to->width, to->height, to->stride};
    image::ResampleSteps steps;
    // The full pass runs once, untimed, so the target already holds a whole picture when the
    // partial passes start; they take the same steps object.
    image::resample_bgra(source, target, steps);
    image::PixelBox box{910, 490, 100, 100};
    std::vector<image::PixelBox> touched;
    for (auto _ : state) {
        // Keeps boxes of earlier passes from piling up, while the vector's capacity stays for
        // reuse.
        touched.clear();
        image::resample_bgra_changed(source, target, {&box, 1}, steps, touched);
    }
}
BENCHMARK(resample_changed)->Args({1280, 800})->Args({800, 450})->Unit(benchmark::kMicrosecond);

void jpeg(benchmark::State& state) {
    std::shared_ptr<platform::Frame> frame = screen_like(1280, 800);
    size_t bytes = 0;
    for (auto _ : state) bytes = image::encode_jpeg(frame->pixels(), 1280, 800, frame->stride, 0.75).size();
    // The size from the last pass, reported beside the time because speed and output size both
    // depend on the quality.
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(jpeg)->Unit(benchmark::kMillisecond);

void base64(benchmark::State& state) {
    std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state) benchmark::DoNotOptimize(image::base64_encode(bytes.data(), bytes.size()));
    // The rate counts input bytes, not the longer text: 200000 bytes encode to 266668 characters
    // with padding.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(base64)->Arg(200000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
