/*
 * Plays a click, a drag or a run of wheel notches as a timed series of events. Mouse events go
 * through post_mouse; wheel events are created here from the deltas that deltas_for_direction
 * gives for a word. The functions keep no state between calls, and each step is posted only once
 * the one before it was taken, since the first failure is returned at once.
 */
#include "input/pointer_gestures.h"

#include <cstring>

#include "input/event_source.h"
#include "input/pointer.h"
#include "platform/clock.h"

using platform::MouseEventType;

namespace {

// Must stay the inverse of the 0.125 in drag, or segments would stop short of their end or run
// past it.
constexpr int steps_per_segment = 8;

}  // namespace

InputFailure click(platform::Point at, const Button& button, int32_t count, uint64_t mask) {
    if (InputFailure failed = post_mouse(MouseEventType::moved, 0, mask, 0, at)) return failed;
    platform::sleep_milliseconds(50);
    int32_t clicks = count >= 2 ? count : 1;
    // The loop index doubles as the click state, so the second pair of a double click carries 2.
    // It is compared with count, not clicks, for the pause, which gives none after the last click.
    for (int32_t i = 1; i <= clicks; ++i) {
        if (InputFailure failed = post_mouse(button.down, button.number, mask, i, at)) return failed;
        platform::sleep_milliseconds(30);
        if (InputFailure failed = post_mouse(button.up, button.number, mask, i, at)) return failed;
        if (i < count) platform::sleep_milliseconds(90);
    }
    return std::nullopt;
}

InputFailure drag(const std::vector<platform::Point>& path, uint64_t mask) {
    if (InputFailure failed = post_mouse(MouseEventType::moved, 0, mask, 0, path.front())) return failed;
    platform::sleep_milliseconds(50);
    if (InputFailure failed = post_mouse(MouseEventType::left_down, 0, mask, 1, path.front())) return failed;
    platform::sleep_milliseconds(50);
    // Each segment takes eight steps of 20 ms, 160 ms in all. A path of one point has no segment
    // and is only pressed and released.
    for (size_t i = 1; i < path.size(); ++i) {
        platform::Point from = path[i - 1];
        platform::Point to = path[i];
        for (int k = 1; k <= steps_per_segment; ++k) {
            platform::Point step{from.x + (to.x - from.x) * k * 0.125, from.y + (to.y - from.y) * k * 0.125};
            // Dragged events keep the click state 1 of the press, as does the release.
            if (InputFailure failed = post_mouse(MouseEventType::left_dragged, 0, mask, 1, step)) return failed;
            platform::sleep_milliseconds(20);
        }
    }
    platform::sleep_milliseconds(50);
    return post_mouse(MouseEventType::left_up, 0, mask, 1, path.back());
}

// The direction must not be null, as strcmp reads it. An unknown word gives zero deltas, which
// scroll does not check for: it would still post its events.
WheelDeltas deltas_for_direction(const char* direction) {
    if (std::strcmp(direction, "up") == 0) return {80, 0};
    if (std::strcmp(direction, "down") == 0) return {-80, 0};
    if (std::strcmp(direction, "left") == 0) return {0, 80};
    if (std::strcmp(direction, "right") == 0) return {0, -80};
    return {0, 0};
}

InputFailure scroll(std::optional<platform::Point> over, WheelDeltas deltas, int32_t notches, uint64_t mask) {
    if (over) {
        if (InputFailure failed = post_mouse(MouseEventType::moved, 0, mask, 0, *over)) return failed;
        platform::sleep_milliseconds(50);
    }
    // Zero or negative notches still send one wheel event.
    int32_t count = notches >= 2 ? notches : 1;
    for (int32_t i = 0; i < count; ++i) {
        platform::EventRef event = platform::create_scroll_event(source(), deltas.vertical, deltas.horizontal);
        if (mask != 0) platform::set_event_flags(*event, mask);
        if (InputFailure failed = platform::post_event(*event)) return failed;
        platform::sleep_milliseconds(25);
    }
    return std::nullopt;
}
