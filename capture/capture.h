// The capture side's entry points, as the front end sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace capture {

// Capture statuses: what capture_shot returns.
inline constexpr int capture_ok = 0;
inline constexpr int capture_error = 1;
inline constexpr int capture_no_permission = 2;
inline constexpr int capture_unavailable = 3;

// Creates the capture lock if it does not exist yet.
void capture_init();

// The base64 text of a shot's JPEG. Shared, since the same reply may be
// asked for again while the screen stays as it is.
using ShotText = std::shared_ptr<const std::string>;

// A part of the main display, in fractions of its width and height:
// 0 <= left < right <= 1 and 0 <= top < bottom <= 1; by default all of it.
struct ShotRegion {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;

    bool operator==(const ShotRegion&) const = default;
};

// A JPEG of region of the main display (all of it by default), scaled to
// width x height, at quality (0 < quality <= 1, else 0.75), as base64 text in
// result. The stream is made large enough that the region comes in at width x
// height or more, as far as the display has the pixels. Any other status than
// capture_ok leaves result empty and the message in the error buffer.
int capture_shot(int32_t width, int32_t height, ShotText& result, char* error, size_t error_size, double quality,
                 const ShotRegion& region = {});

// Makes sure that the stream that shots of width x height need is running, as
// the first such shot would start it, so that settling sees the screen from
// now on. A capture status, with the message in the error buffer.
int capture_watch(int32_t width, int32_t height, char* error, size_t error_size);

// What capture_change saw: whether the screen changed, the box of the pixels
// that differ (in fractions of the display, as ShotRegion; all 0 when
// nothing changed), and how long after the call it saw that.
struct ScreenChange {
    bool changed = false;
    ShotRegion bounds{0, 0, 0, 0};
    int32_t after_ms = 0;
};

// Waits until region of the screen differs from the frame of the last shot
// (or, before any shot, from the newest frame when called), at most
// timeout_ms. A capture status: without a running stream, or once the stream
// comes in at another size than that frame, it fails with the message in the
// error buffer.
int capture_change(const ShotRegion& region, int32_t timeout_ms, ScreenChange& result, char* error,
                   size_t error_size);

// Waits min ms, then until the screen has been calm for calm ms or max ms have
// passed since the call; returns the ms waited, or -1 without a running stream.
int32_t capture_settle(int32_t min, int32_t calm, int32_t max);

}  // namespace capture
