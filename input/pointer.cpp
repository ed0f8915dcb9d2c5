/*
 * Turns button words, directions and points into mouse and wheel events, posted one by one with
 * pauses between them. The sequences for a click, a drag and a scroll build their mouse events
 * through post_mouse, while wheel events are created and posted inside scroll. An empty Failure
 * means that the event was taken; the first one that is set ends the sequence and goes back to the
 * caller. Nothing here clamps the points it is given, so callers use clamp_to_display beforehand
 * where it is needed.
 */
#include "input/pointer.h"

#include <cmath>

#include "platform/clock.h"

namespace input {

using platform::MouseEventType;

namespace {

// Tied to the factor 0.125 in drag: 8 steps of one eighth end on the segment's last point, so the
// two change together.
constexpr int steps_per_segment = 8;

struct NamedButton {
    std::string_view name;
    Button button;
};
constexpr NamedButton button_names[] = {
    {"left", Button::left}, {"right", Button::right},     {"middle", Button::middle},
    {"back", Button::back}, {"forward", Button::forward},
};

struct NamedNotch {
    std::string_view direction;
    WheelDeltas notch;
};
constexpr NamedNotch notches_by_direction[] = {
    {"up", {80, 0}},
    {"down", {-80, 0}},
    {"left", {0, 80}},
    {"right", {0, -80}},
};

}  // namespace

std::optional<Button> button_named(std::string_view word) {
    for (const NamedButton& row : button_names)
        if (row.name == word) return row.button;
    return std::nullopt;
}

// Middle, back and forward share the event types other_down and other_up, so only the number tells
// them apart: back gives {3, other_down, other_up}.
ButtonEvents events_of(Button button) {
    if (button == Button::left) return {0, MouseEventType::left_down, MouseEventType::left_up};
    if (button == Button::right) return {1, MouseEventType::right_down, MouseEventType::right_up};
    return {static_cast<int32_t>(button), MouseEventType::other_down, MouseEventType::other_up};
}

platform::Point clamp_to_display(platform::Point at) {
    platform::Size display = platform::main_display_size();
    // A drag point may read as NaN, which no comparison below would catch.
    if (std::isnan(at.x)) at.x = 0;
    if (std::isnan(at.y)) at.y = 0;
    // The largest coordinate is one less than the size: on a display 1920 wide, x = 1920 becomes
    // 1919 and x = -5 becomes 0. Infinite values end at the edges too.
    if (at.x < 0) at.x = 0;
    if (at.x > display.width - 1) at.x = display.width - 1;
    if (at.y < 0) at.y = 0;
    if (at.y > display.height - 1) at.y = display.height - 1;
    return at;
}

Failure post_mouse(MouseEventType type, int32_t button, uint64_t mask, int32_t click_state, platform::Point at) {
    platform::EventRef event = platform::create_mouse_event(source(), type, at, button);
    if (click_state > 0) platform::set_click_state(*event, click_state);
    if (mask != 0) platform::set_event_flags(*event, mask);
    return platform::post_event(*event);
}

Failure click(platform::Point at, Button button, int32_t count, uint64_t mask) {
    ButtonEvents events = events_of(button);
    if (Failure failed = post_mouse(MouseEventType::moved, 0, mask, 0, at)) return failed;
    platform::sleep_milliseconds(50);
    // A count of 0 or a negative one still clicks once.
    int32_t clicks = count >= 2 ? count : 1;
    for (int32_t i = 1; i <= clicks; ++i) {
        // The click state rises with each pair, and down and up of a pair share it: a double click
        // posts down 1, up 1, down 2, up 2.
        if (Failure failed = post_mouse(events.down, events.number, mask, i, at)) return failed;
        platform::sleep_milliseconds(30);
        if (Failure failed = post_mouse(events.up, events.number, mask, i, at)) return failed;
        // Pauses only between clicks, not after the last. A double click thus waits 50 + 30 + 90 +
        // 30 = 200 ms in all.
        if (i < count) platform::sleep_milliseconds(90);
    }
    return std::nullopt;
}

Failure drag(const std::vector<platform::Point>& path, uint64_t mask, const Progress& progress) {
    auto reached = [&](size_t points) {
        if (progress) progress(points, path.size());
    };
    // front() and back() need at least one point. With a single point the loop below is skipped,
    // and the button goes down and up in place.
    if (Failure failed = post_mouse(MouseEventType::moved, 0, mask, 0, path.front())) return failed;
    platform::sleep_milliseconds(50);
    if (Failure failed = post_mouse(MouseEventType::left_down, 0, mask, 1, path.front())) return failed;
    platform::sleep_milliseconds(50);
    // The last point counts once released there.
    if (path.size() > 1) reached(1);
    for (size_t i = 1; i < path.size(); ++i) {
        // The point before this segment is reported here, so the last point is left for the
        // release: three points report 1 after the press, 2 at the start of the second segment and
        // 3 at the end.
        if (i > 1) reached(i);
        platform::Point from = path[i - 1];
        platform::Point to = path[i];
        for (int k = 1; k <= steps_per_segment; ++k) {
            // From x = 100 to x = 180 the steps are 110, 120 and so on up to 180. The starting
            // point is not posted again.
            platform::Point step{from.x + (to.x - from.x) * k * 0.125, from.y + (to.y - from.y) * k * 0.125};
            if (Failure failed = post_mouse(MouseEventType::left_dragged, 0, mask, 1, step)) return failed;
            platform::sleep_milliseconds(20);
        }
    }
    platform::sleep_milliseconds(50);
    if (Failure failed = post_mouse(MouseEventType::left_up, 0, mask, 1, path.back())) return failed;
    reached(path.size());
    return std::nullopt;
}

std::optional<WheelDeltas> notch_towards(std::string_view direction) {
    for (const NamedNotch& row : notches_by_direction)
        if (row.direction == direction) return row.notch;
    return std::nullopt;
}

Failure scroll(std::optional<platform::Point> over, WheelDeltas notch, int32_t notches, uint64_t mask) {
    if (over) {
        if (Failure failed = post_mouse(MouseEventType::moved, 0, mask, 0, *over)) return failed;
        platform::sleep_milliseconds(50);
    }
    int32_t count = notches >= 2 ? notches : 1;
    for (int32_t i = 0; i < count; ++i) {
        platform::EventRef event = platform::create_scroll_event(source(), notch.vertical, notch.horizontal);
        if (mask != 0) platform::set_event_flags(*event, mask);
        if (Failure failed = platform::post_event(*event)) return failed;
        // Waits after the last notch as well, so ten notches take at least 250 ms.
        platform::sleep_milliseconds(25);
    }
    return std::nullopt;
}

}  // namespace input
