// The capture side as the front end reaches it: linked into the same binary,
// or loaded from the capture module (capture_module.h) by the installed
// program, which then starts without the image and capture libraries. Where
// there is no capture side, each call fails with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "capture/capture.h"
#include "capture/capture_module.h"
#include "front/failure.h"

namespace front {

// A shot's base64 text; the capture side gets it back when this goes.
class ShotPicture {
public:
    ShotPicture() = default;
    ~ShotPicture();
    ShotPicture(ShotPicture&& other) noexcept;
    ShotPicture& operator=(ShotPicture&& other) noexcept;

    std::string_view text() const { return {held_.data, held_.size}; }
    // For the capture side to fill; what was held before is given back first.
    morvik_shot_text& to_fill();

private:
    morvik_shot_text held_{nullptr, 0, nullptr};
};

// Reaches the capture side now rather than at the first shot: serve and MCP
// mode, on the main thread before their other threads start.
void open_screen_capture();

// As capture_shot, capture_watch and capture_settle (capture.h), with the
// capture's statuses as failures: its permission, capture that this system
// does not have, or any other error of the desktop's.
Expected<ShotPicture> screen_shot(const capture::ShotRegion& region, int32_t width, int32_t height, double quality);
std::optional<Failure> screen_watch(int32_t width, int32_t height);
Expected<int32_t> screen_settle(int32_t min, int32_t calm, int32_t max);
Expected<capture::ScreenChange> screen_change(const capture::ShotRegion& region, int32_t timeout_ms);

// How the binary reaches its capture side: the entry points, or none and the
// reason (a French message for the host) in missing. Called once.
const morvik_capture_entries* reach_capture_side(std::string& missing);

}  // namespace front
