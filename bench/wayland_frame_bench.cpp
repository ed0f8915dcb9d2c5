// Turning the compositor's copies of an output into our frames, by the
// output's transform: a turned output costs a copy that walks its pixels
// across, an upright one none at its own size. 1280 x 720 pictures, frames
// at the picture's size and at half of it.
//
//   ninja -C build bench-wayland-frames
#include <benchmark/benchmark.h>
#include <wayland-client-protocol.h>

#include <cstdint>
#include <vector>

#include "platform/wayland/wayland_frame_conversion.h"

namespace {

constexpr int32_t picture_w = 1280, picture_h = 720;

void frame_from_picture(benchmark::State& state) {
    auto transform = static_cast<uint32_t>(state.range(0));
    bool quarter = (transform & 1) != 0;
    int32_t seen_w = quarter ? picture_h : picture_w, seen_h = quarter ? picture_w : picture_h;
    int32_t divisor = static_cast<int32_t>(state.range(1));
    std::vector<uint8_t> pixels(static_cast<size_t>(picture_w) * picture_h * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    wayland::Picture picture{pixels.data(), {WL_SHM_FORMAT_XRGB8888, picture_w, picture_h, picture_w * 4}, false,
                             transform};
    for (auto _ : state) {
        platform::FrameRef frame = wayland::frame_from_picture(picture, seen_w / divisor, seen_h / divisor);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(frame_from_picture)
    ->ArgNames({"transform", "divisor"})
    ->Args({WL_OUTPUT_TRANSFORM_NORMAL, 1})
    ->Args({WL_OUTPUT_TRANSFORM_90, 1})
    ->Args({WL_OUTPUT_TRANSFORM_180, 1})
    ->Args({WL_OUTPUT_TRANSFORM_FLIPPED_270, 1})
    ->Args({WL_OUTPUT_TRANSFORM_NORMAL, 2})
    ->Args({WL_OUTPUT_TRANSFORM_90, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
