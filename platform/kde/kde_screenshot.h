// Pictures of the screen through kwin's org.kde.KWin.ScreenShot2 on the
// session bus (sd-bus): kwin writes the raw picture into a pipe of ours and
// answers with its size, stride and pixel format. kwin lets a program call it
// once the program is authorised (docs/kde.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/capture.h"
#include "platform/linux/shared/sd_bus_refs.h"
#include "platform/wayland/wayland_shm_buffer.h"

namespace kde {

struct ScreenImage {
    std::vector<uint8_t> pixels;
    wayland::BufferLayout layout;  // format: a wl_shm format (ARGB8888 or XRGB8888)
};

// The session bus, or none with a French message in why.
platform::SdBusRef open_session_bus(std::string& why);

// A picture of the screen of that output name (empty: the one pixel at the
// workspace's origin), the pointer drawn in when cursor holds; the error when
// kwin refuses or cannot be reached.
platform::CaptureResult take_screenshot(sd_bus* bus, const std::string& output, bool cursor, ScreenImage& image);

// Whether kwin lets this program take pictures (one of a single pixel is
// asked); else why, in French.
bool screenshot_allowed(std::string& why);

}  // namespace kde
