// The core's vocabulary: each command as a typed request, what running one
// gives, and how it fails. Every front end (one-shot, serve, MCP) builds these
// from its own input and reports the outcome in its own output.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "capture/capture.h"
#include "front/failure.h"
#include "front/screen_capture.h"
#include "input/keys.h"
#include "input/pointer.h"
#include "platform/clipboard.h"
#include "platform/accessibility.h"
#include "platform/desktop.h"
#include "platform/desktop_windows.h"

namespace front {

// The requests. posts_input: the request synthesizes input, so it needs the
// input permission first, and the desktop lets go after it of what the
// command held for its modifiers (or, when it fails midway, of all it pressed).

// The info line: the main display's size and both permission states.
struct Info {
    static constexpr bool posts_input = false;
};
// Asks the desktop to prompt for both permissions, then answers as Info.
struct Permissions {
    static constexpr bool posts_input = false;
};
// Where the pointer is, on any display, not clamped.
struct Cursor {
    static constexpr bool posts_input = false;
};

// Points of the pointer requests are pulled into the main display when they run.
struct Move {
    static constexpr bool posts_input = true;
    platform::Point to;
};
struct Click {
    static constexpr bool posts_input = true;
    std::optional<platform::Point> at;  // none: where the pointer is
    input::Button button = input::Button::left;
    int32_t count = 1;
    uint64_t modifiers = 0;  // event flags
};
// Presses or releases a button where the pointer is.
struct MouseButton {
    static constexpr bool posts_input = true;
    input::Button button = input::Button::left;
    bool down = true;
};
struct Drag {
    static constexpr bool posts_input = true;
    std::vector<platform::Point> path;  // at least one point
    uint64_t modifiers = 0;
    input::Progress progress;  // points reached of the path
};
struct Scroll {
    static constexpr bool posts_input = true;
    std::optional<platform::Point> over;  // none: where the pointer is, unmoved
    input::WheelDeltas notch{0, 0};
    int32_t notches = 1;
    uint64_t modifiers = 0;
};
// A key combination such as ctrl+shift+t, looked up on the layout when it runs.
struct KeyPress {
    static constexpr bool posts_input = true;
    std::string combination;
    input::PressMode mode = input::PressMode::press_and_release;
    int32_t count = 1;
};
// A combination held down while while_held runs, then released: one command
// from press to release, so that a failure or the process ending lets go of it.
struct KeyHold {
    static constexpr bool posts_input = true;
    std::string combination;
    std::function<void()> while_held;
};
// UTF-8 text, checked whole before the first key.
struct TypeText {
    static constexpr bool posts_input = true;
    std::string text;
    input::Progress progress;  // characters typed of the text
};

// A JPEG of a region of the main display at width x height, as base64.
struct Shot {
    static constexpr bool posts_input = false;
    int32_t width = 0;
    int32_t height = 0;
    double quality = 0;  // 0 < quality <= 1, else the default
    capture::ShotRegion region;
};
// Makes sure the capture stream that shots of width x height need runs, so
// that settling sees the screen from now on.
struct Watch {
    static constexpr bool posts_input = false;
    int32_t width = 0;
    int32_t height = 0;
};
// Waits min ms, then until the screen has been calm for calm ms, or max ms in all.
struct Settle {
    static constexpr bool posts_input = false;
    int32_t min = 0;
    int32_t calm = 0;
    int32_t max = 0;
};

// A rectangle of the main display, in its pixels.
struct ScreenBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
// Waits until the screen, or region of it, differs from the last shot this
// process gave (before any shot, from the screen when it starts), at most
// timeout_ms.
struct Change {
    static constexpr bool posts_input = false;
    int32_t timeout_ms = 0;
    std::optional<ScreenBox> region;  // none: the whole display
};

// The top-level windows, and bringing one forward (no input is posted: the
// desktop is asked).
struct ListWindows {
    static constexpr bool posts_input = false;
};
struct ActivateWindow {
    static constexpr bool posts_input = false;
    std::string id;
};
// A selection's text, and putting text (UTF-8, not empty) there.
struct ReadSelection {
    static constexpr bool posts_input = false;
    platform::Selection selection = platform::Selection::clipboard;
};
struct WriteSelection {
    static constexpr bool posts_input = false;
    platform::Selection selection = platform::Selection::clipboard;
    std::string text;
};

// The accessibility tree's elements on the main display (front/elements.h):
// ids that hold until the next Elements request.
struct Elements {
    static constexpr bool posts_input = false;
    platform::ElementScope scope = platform::ElementScope::active_window;
};

using Request = std::variant<Info, Permissions, Cursor, Move, Click, MouseButton, Drag, Scroll, KeyPress, KeyHold,
                             TypeText, Shot, Watch, Settle, Change, ListWindows, ActivateWindow, ReadSelection,
                             WriteSelection, Elements>;

// What a request gives when it is done.
struct Done {};
struct DesktopInfo {
    int32_t width = 0;  // truncated toward zero
    int32_t height = 0;
    bool accessibility = false;
    bool screen = false;
};
struct SettleTime {
    int32_t waited_ms = 0;  // -1 without a running stream
};
// What Change saw: the box of the pixels that differ (all 0 when nothing
// did), and after how many ms.
struct ScreenChangeSeen {
    bool changed = false;
    ScreenBox bounds;
    int32_t after_ms = 0;
};
struct WindowList {
    std::vector<platform::WindowInfo> windows;
};
struct SelectionText {
    std::string text;
};
// The elements read, in the desktop's coordinates, and the id of each.
struct ElementList {
    platform::AccessibleElements read;
    std::vector<std::string> ids;
};
using Result = std::variant<Done, DesktopInfo, platform::Point, SettleTime, ShotPicture, ScreenChangeSeen, WindowList,
                            SelectionText, ElementList>;

using Outcome = Expected<Result>;

}  // namespace front
