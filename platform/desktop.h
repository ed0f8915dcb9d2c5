// The desktop as the core sees it: its coordinates, the main display, the
// pointer, and the permissions that input and capture need. The backend that
// the process runs on (platform/backend/backend.h) answers each of these.
#pragma once

#include <optional>

namespace platform {

// Global desktop coordinates: origin at the top left of the main display,
// y growing downwards, in points.
struct Point {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

// Where the pointer is; none where the desktop lets no client ask and the
// process has not placed it yet.
std::optional<Point> pointer_location();
Size main_display_size();

bool accessibility_trusted();
void prompt_accessibility();
bool screen_capture_allowed();
void request_screen_capture();

// Parks the calling thread in the platform's main loop for the life of the process.
[[noreturn]] void run_main_loop();

}  // namespace platform
