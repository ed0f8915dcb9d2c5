// Speed and look of the resampler candidates on a screen-like picture:
//   resampler_compare SOURCE.bgra SW SH REFERENCE.bgra DW DH [OUTPUT_DIR]
// SOURCE and REFERENCE are raw BGRA files; REFERENCE is the same picture
// reduced by a slow, careful filter (ImageMagick's Lanczos), against which
// every candidate's result is compared (PSNR on luminance, in dB). With
// OUTPUT_DIR each result is also written as a raw BGRA file to look at.
extern "C" {
#include <libswscale/swscale.h>
}
#include <pixman.h>

#include "bench/timing.h"
#include "image/resample.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The caller fixes the size from the picture's dimensions, since raw BGRA has no header. A file
// shorter than that sets the stream's fail bit and ends the program; bytes beyond it are ignored.
std::vector<uint8_t> read_file(const char* path, size_t size) {
    std::vector<uint8_t> bytes(size);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    return bytes;
}

// Both pictures must have the same size, as b is indexed by a's length. The weights follow the
// byte order blue, green, red; alpha is left out. A uniform difference of 10 grey levels gives a
// mean square of 100 and so 10 * log10(65025 / 100), about 28.1 dB.
double luminance_psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double squared = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4) {
        double la = 0.114 * a[i] + 0.587 * a[i + 1] + 0.299 * a[i + 2];
        double lb = 0.114 * b[i] + 0.587 * b[i + 1] + 0.299 * b[i + 2];
        squared += (la - lb) * (la - lb);
    }
    double mse = squared / static_cast<double>(a.size() / 4);
    // The lower bound keeps identical pictures from dividing by zero: they score about 138.1 dB
    // instead of infinity.
    return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
}

using Resampler = std::function<void(const uint8_t*, int, int, uint8_t*, int, int)>;

// filter counts only when separable is false; the two kernels and subsample_bits only when it is
// true. The settings are captured by value because the returned function outlives this call.
Resampler pixman_with(pixman_filter_t filter, bool separable, pixman_kernel_t reconstruct, pixman_kernel_t sample,
                      int subsample_bits) {
    return [=](const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh) {
        // On a little-endian machine x8r8g8b8 lies in memory as B, G, R and an ignored byte, which
        // matches BGRA. The image wraps the caller's pixels without copying them, and the cast
        // only satisfies pixman's signature: the source is just read.
        pixman_image_t* from = pixman_image_create_bits(PIXMAN_x8r8g8b8, sw, sh,
                                                        reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(src)), sw * 4);
        pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, dw, dh, reinterpret_cast<uint32_t*>(dst), dw * 4);
        // Source pixels per destination pixel, because pixman's transform maps destination
        // coordinates back to the source: 2560 to 1280 gives 2.0, not 0.5.
        double sx = static_cast<double>(sw) / dw, sy = static_cast<double>(sh) / dh;
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
        pixman_image_set_transform(from, &t);
        // Samples past the border repeat the edge pixel; without this they would be transparent
        // black and darken the rim.
        pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
        if (separable) {
            int n = 0;
            // The scale is held at 1 or more: halving passes 2.0 so that the kernel covers every
            // source pixel, while doubling has sx = 0.5 and passes 1.0. The table is built in each
            // call, so its cost is part of the measured time.
            pixman_fixed_t* p = pixman_filter_create_separable_convolution(
                &n, pixman_double_to_fixed(std::max(sx, 1.0)), pixman_double_to_fixed(std::max(sy, 1.0)), reconstruct,
                reconstruct, sample, sample, subsample_bits, subsample_bits);
            // pixman keeps its own copy of the n values, so p can be freed at once.
            pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, p, n);
            std::free(p);
        } else {
            pixman_image_set_filter(from, filter, nullptr, 0);
        }
        // SRC overwrites the destination, so what an earlier run left in the buffer has no effect.
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, dw, dh);
        pixman_image_unref(from);
        pixman_image_unref(to);
    };
}

// The context is made once per size pair, as a stream would keep it, so only
// the scaling itself is timed.
Resampler swscale_with(int flags) {
    // The pointer sits in shared storage because the lambda's captures are const and std::function
    // may copy it; all copies then reuse one context.
    auto context = std::make_shared<SwsContext*>(nullptr);
    return [=](const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh) {
        *context = sws_getCachedContext(*context, sw, sh, AV_PIX_FMT_BGRA, dw, dh, AV_PIX_FMT_BGRA, flags, nullptr,
                                        nullptr, nullptr);
        const uint8_t* src_planes[] = {src};
        int src_strides[] = {sw * 4};
        uint8_t* dst_planes[] = {dst};
        int dst_strides[] = {dw * 4};
        sws_scale(*context, src_planes, src_strides, 0, sh, dst_planes, dst_strides);
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: resampler_compare SOURCE.bgra SW SH REFERENCE.bgra DW DH [OUTPUT_DIR]\n");
        return 1;
    }
    int sw = std::atoi(argv[2]), sh = std::atoi(argv[3]), dw = std::atoi(argv[5]), dh = std::atoi(argv[6]);
    // The cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<uint8_t> source = read_file(argv[1], static_cast<size_t>(sw) * sh * 4);
    std::vector<uint8_t> reference = read_file(argv[4], static_cast<size_t>(dw) * dh * 4);
    const char* output_dir = argc > 7 ? argv[7] : nullptr;

    struct Candidate {
        const char* name;
        Resampler run;
    };
    std::vector<Candidate> candidates = {
        {"pixman bilinear", pixman_with(PIXMAN_FILTER_BILINEAR, false, {}, {}, 0)},
        {"pixman good", pixman_with(PIXMAN_FILTER_GOOD, false, {}, {}, 0)},
        {"pixman best", pixman_with(PIXMAN_FILTER_BEST, false, {}, {}, 0)},
        {"pixman separable impulse/box", pixman_with({}, true, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, 0)},
        {"pixman separable box/box", pixman_with({}, true, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1)},
        {"pixman separable linear/lanczos2", pixman_with({}, true, PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_LANCZOS2, 2)},
        {"ours: pixman halvings + bilinear",
         [](const uint8_t* src, int src_w, int src_h, uint8_t* dst, int dst_w, int dst_h) {
             image::resample_bgra({src, src_w, src_h, static_cast<size_t>(src_w) * 4},
                                  {dst, dst_w, dst_h, static_cast<size_t>(dst_w) * 4});
         }},
        {"swscale fast bilinear", swscale_with(SWS_FAST_BILINEAR)},
        {"swscale bilinear", swscale_with(SWS_BILINEAR)},
        {"swscale area", swscale_with(SWS_AREA)},
        {"swscale bicubic", swscale_with(SWS_BICUBIC)},
        {"swscale lanczos", swscale_with(SWS_LANCZOS)},
    };
    std::printf("%-34s %10s %10s  (%dx%d -> %dx%d, median of 15)\n", "candidate", "ms", "PSNR dB", sw, sh, dw, dh);
    for (const Candidate& candidate : candidates) {
        // Sized like the reference, as luminance_psnr needs. All the runs write into it, so the
        // last one's pixels are scored and saved.
        std::vector<uint8_t> result(static_cast<size_t>(dw) * dh * 4);
        std::vector<double> times;
        // Work that only the first run does, such as making the swscale context, is one outlier
        // among 15 and hardly moves the median.
        for (int i = 0; i < 15; ++i) {
            auto start = std::chrono::steady_clock::now();
            candidate.run(source.data(), sw, sh, result.data(), dw, dh);
            times.push_back(ms_since(start));
        }
        std::printf("%-34s %10.2f %10.2f\n", candidate.name, median(times), luminance_psnr(result, reference));
        if (output_dir != nullptr) {
            std::string name = candidate.name;
            // A slash would be taken for a directory: "pixman separable box/box" becomes
            // "pixman_separable_box-box.bgra". The output directory itself must already exist,
            // since ofstream creates none.
            std::replace(name.begin(), name.end(), ' ', '_');
            std::replace(name.begin(), name.end(), '/', '-');
            std::ofstream out(std::string(output_dir) + "/" + name + ".bgra", std::ios::binary);
            out.write(reinterpret_cast<const char*>(result.data()), static_cast<std::streamsize>(result.size()));
        }
    }
    return 0;
}
