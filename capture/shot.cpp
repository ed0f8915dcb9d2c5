#include "capture/shot.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "capture/capture_state.h"
#include "capture/capture_stream.h"
#include "capture/set_error.h"
#include "capture/shot_cache.h"
#include "front/process_exit.h"
#include "front/report.h"
#include "image/base64_encode.h"
#include "image/jpeg_encode.h"
#include "image/resample.h"
#include "input/arguments.h"

namespace {

constexpr double default_quality = 0.75;
constexpr size_t shot_error_size = 300;

// The pixels of the region of the frame, at width x height, as JPEG. Empty
// when it cannot be done.
std::vector<uint8_t> encode_frame(const platform::Frame& frame, const ShotRegion& region, int32_t width,
                                  int32_t height, double quality) {
    if (frame.pixels() == nullptr) return {};
    int32_t left = static_cast<int32_t>(std::lround(region.left * frame.width));
    int32_t top = static_cast<int32_t>(std::lround(region.top * frame.height));
    int32_t right = std::max(left + 1, static_cast<int32_t>(std::lround(region.right * frame.width)));
    int32_t bottom = std::max(top + 1, static_cast<int32_t>(std::lround(region.bottom * frame.height)));
    if (right > frame.width || bottom > frame.height) return {};
    image::SourcePixels source{frame.pixels() + static_cast<size_t>(top) * frame.stride + static_cast<size_t>(left) * 4,
                               right - left, bottom - top, frame.stride};
    if (source.width == width && source.height == height)
        return image::encode_jpeg(source.pixels, width, height, source.stride, quality);

    size_t stride = static_cast<size_t>(width) * 4;
    std::unique_ptr<uint8_t[]> scaled(new uint8_t[stride * static_cast<size_t>(height)]);
    image::TargetPixels target{scaled.get(), width, height, stride};
    if (!image::resample_bgra(source, target)) return {};
    return image::encode_jpeg(scaled.get(), width, height, stride, quality);
}

bool valid_size(int32_t width, int32_t height) {
    return width >= shot_size_min && width <= shot_size_max && height >= shot_size_min && height <= shot_size_max;
}

bool valid_region(const ShotRegion& region) {
    return region.left >= 0 && region.left < region.right && region.right <= 1 && region.top >= 0 &&
           region.top < region.bottom && region.bottom <= 1;
}

// The stream size at which the region holds width x height pixels, within the sizes a stream may have.
int32_t stream_extent(int32_t extent, double fraction) {
    double whole = std::ceil(extent / fraction);
    return whole >= shot_size_max ? shot_size_max : static_cast<int32_t>(whole);
}

// Error lines are one line each, whatever a platform description holds.
void write_without_line_breaks(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) std::putchar(*c == '\n' || *c == '\r' ? ' ' : *c);
}

// A pipe that holds a whole reply takes it in one go: the host then reads it
// at its own pace instead of waking us for every 64 KiB. Within the system's
// limit for pipes; where it cannot be widened, it stays as it is.
void widen_pipe(int fd, size_t bytes) {
    constexpr size_t widest = 1 << 20;
    static size_t known_size = 0;  // what the pipe holds, once asked
    bytes = std::min(bytes, widest);
    if (bytes <= known_size) return;
    int size = fcntl(fd, F_GETPIPE_SZ);
    if (size >= 0 && static_cast<size_t>(size) < bytes) size = fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes));
    // Not a pipe, or not to be widened: asked again only for a larger reply.
    known_size = size >= 0 ? static_cast<size_t>(size) : bytes;
}

// The reply "<id> ok <text>" in one write straight from the text, which the
// cache may keep: through the standard output's buffer it would be copied,
// or cut into three writes, each of which wakes the host to read.
void write_picture_line(const std::string& text) {
    std::fflush(stdout);
    widen_pipe(STDOUT_FILENO, text.size() + 64);
    std::string head = std::string(serve_id) + " ok ";
    char line_feed = '\n';
    iovec parts[3] = {{head.data(), head.size()}, {const_cast<char*>(text.data()), text.size()}, {&line_feed, 1}};
    iovec* next = parts;
    int left = 3;
    while (left > 0) {
        ssize_t wrote = writev(STDOUT_FILENO, next, left);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && errno == EAGAIN) {
            pollfd writable{STDOUT_FILENO, POLLOUT, 0};
            poll(&writable, 1, -1);
            continue;
        }
        // The host closed its end and reads no more replies.
        if (wrote < 0) end_process(1);
        auto done = static_cast<size_t>(wrote);
        for (; left > 0 && done >= next->iov_len; --left, ++next) done -= next->iov_len;
        if (left > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
}

}  // namespace

double shot_quality(double requested) { return requested > 0 && requested <= 1 ? requested : default_quality; }

int capture_watch(int32_t width, int32_t height, char* error, size_t error_size) {
    capture_init();
    if (!valid_size(width, height)) {
        set_error(error, error_size, "taille de capture invalide");
        return capture_error;
    }
    if (!platform::screen_capture_available()) {
        set_error(error, error_size, "ScreenCaptureKit absent (macOS 12.3 ou plus récent)");
        return capture_unavailable;
    }
    if (!stream_needs_ensuring(width, height)) return capture_ok;
    return ensure_stream(width, height, error, error_size);
}

int capture_shot(int32_t width, int32_t height, ShotText& result, char* error, size_t error_size, double quality) {
    return capture_region_shot(ShotRegion{}, width, height, result, error, error_size, quality);
}

int capture_region_shot(const ShotRegion& region, int32_t width, int32_t height, ShotText& result, char* error,
                        size_t error_size, double quality) {
    result.reset();
    if (!valid_size(width, height)) {
        set_error(error, error_size, "taille de capture invalide");
        return capture_error;
    }
    if (!valid_region(region)) {
        set_error(error, error_size, "zone de capture invalide");
        return capture_error;
    }
    int status = capture_watch(stream_extent(width, region.right - region.left),
                               stream_extent(height, region.bottom - region.top), error, error_size);
    if (status != capture_ok) return status;

    quality = shot_quality(quality);
    ShotKey key{region, width, height, image::jpeg_quality_percent(quality)};
    platform::FrameRef frame;
    {
        std::lock_guard<std::mutex> hold(*gate);
        frame = latest;
        result = cached_shot(key);
    }
    if (result) return capture_ok;
    if (!frame) {
        set_error(error, error_size, "aucune image de l'écran");
        return capture_error;
    }

    // Scaling and encoding run without the lock; the reference keeps the
    // frame alive while intake moves on to newer ones.
    try {
        std::vector<uint8_t> jpeg = encode_frame(*frame, region, width, height, quality);
        if (jpeg.empty()) {
            set_error(error, error_size, "encodage JPEG impossible");
            return capture_error;
        }
        result = std::make_shared<const std::string>(image::base64_encode(jpeg.data(), jpeg.size()));
    } catch (const std::bad_alloc&) {
        set_error(error, error_size, "mémoire insuffisante");
        return capture_error;
    }
    ShotReplies pushed_out;
    try {
        std::lock_guard<std::mutex> hold(*gate);
        pushed_out = keep_shot(frame, key, result);
    } catch (const std::bad_alloc&) {
        // Not kept: the reply still goes out.
    }
    // What the cache let go of, and the frame unless the cache keeps it, go
    // here, outside the lock.
    return capture_ok;
}

void cmd_shot(int argc, char** argv) {
    if (argc < 4) fail("shot : LARGEUR HAUTEUR [QUALITÉ]");
    int32_t width = read_int(argv[2]);
    int32_t height = read_int(argv[3]);
    double quality = argc > 4 ? read_double(argv[4]) : default_quality;

    char error[shot_error_size] = {};
    ShotText result;
    int status = capture_shot(width, height, result, error, sizeof error, quality);
    if (status == capture_ok) {
        write_picture_line(*result);
        return;
    }
    const char* word = status == capture_no_permission ? "perm" : status == capture_unavailable ? "unsupported" : "err";
    std::printf("%s %s ", serve_id, word);
    write_without_line_breaks(error);
    std::putchar('\n');
}
