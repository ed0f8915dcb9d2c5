/*
 * Compresses a picture with TurboJPEG and returns the file as a vector, empty on failure. The
 * library's handle and output buffer are each held by a unique_ptr whose deleter calls the
 * matching TurboJPEG function, so every return path frees them.
 */
#include "image/jpeg_encode.h"

#include <turbojpeg.h>

#include <cmath>
#include <memory>

namespace image {

namespace {

struct CompressorDeleter {
    void operator()(void* handle) const noexcept { tjDestroy(handle); }
};
struct JpegBufferDeleter {
    void operator()(unsigned char* bytes) const noexcept { tjFree(bytes); }
};

}  // namespace

int jpeg_quality_percent(double quality) {
    // Rounded before clamping: 0.75 gives 75, while 0.004 rounds to 0 and is raised to 1.
    long percent = std::lround(quality * 100.0);
    if (percent < 1) return 1;
    if (percent > 100) return 100;
    return static_cast<int>(percent);
}

std::vector<uint8_t> encode_jpeg(const uint8_t* pixels, int32_t width, int32_t height, size_t stride,
                                 double quality) {
    if (pixels == nullptr || width <= 0 || height <= 0) return {};
    std::unique_ptr<void, CompressorDeleter> compressor(tjInitCompress());
    if (!compressor) return {};
    // TurboJPEG reads the BGRX rows in place: no conversion pass before the DCT.
    unsigned char* jpeg = nullptr;
    // With a null pointer and no flags, TurboJPEG allocates the output buffer itself and may grow
    // it.
    unsigned long jpeg_size = 0;
    int status = tjCompress2(compressor.get(), pixels, width, static_cast<int>(stride), height, TJPF_BGRX, &jpeg,
                             &jpeg_size, TJSAMP_420, jpeg_quality_percent(quality), 0);
    // Takes ownership before the status check, so a buffer left by a failed compression is freed
    // too.
    std::unique_ptr<unsigned char, JpegBufferDeleter> owned(jpeg);
    if (status != 0 || jpeg_size == 0) return {};
    return std::vector<uint8_t>(jpeg, jpeg + jpeg_size);
}

}  // namespace image
