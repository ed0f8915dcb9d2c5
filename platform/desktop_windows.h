// The desktop's top-level windows: which there are, which one is active, and
// bringing one forward. The backend that the process runs on answers them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace platform {

// A rectangle in global desktop coordinates (desktop.h).
struct Bounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct WindowInfo {
    std::string id;  // the desktop's own handle, as text
    std::string title;
    std::string app;  // the application's class or id; empty when unknown
    int64_t pid = 0;  // 0 when unknown
    bool active = false;
    std::optional<Bounds> bounds;  // none where the desktop does not tell it
};

// Why the desktop did not do what was asked, and what kind of failure it is.
struct DesktopRefusal {
    enum class Kind { desktop, unknown_window, unsupported };
    Kind kind = Kind::desktop;
    std::string message;  // in French
};

// Every top-level window in the desktop's order, or why there is no list.
std::optional<DesktopRefusal> list_windows(std::vector<WindowInfo>& windows);

// Brings the window forward and gives it the focus; none only when it is
// the active window afterwards.
std::optional<DesktopRefusal> activate_window(const std::string& id);

// Where the window of that process stands: the one whose title is title
// when the process has several, else its first one; none when the desktop
// has no such window or does not tell where it is.
std::optional<Point> window_origin(int64_t pid, const std::string& title);

}  // namespace platform
