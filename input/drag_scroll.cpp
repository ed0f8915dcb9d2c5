/*
 * Runs the drag and scroll commands from their raw arguments: both check the argument count and
 * turn the modifier list into a mask, then post paced events. A drag reads and clamps its whole
 * path, then moves, presses, glides from point to point and releases. A scroll may move the
 * pointer first, then sends one wheel event per notch with the deltas of its direction word.
 */
#include "input/drag_scroll.h"

#include <cstring>
#include <optional>
#include <vector>

#include "front/report.h"
#include "input/arguments.h"
#include "input/event_source.h"
#include "input/modifiers.h"
#include "input/pointer.h"
#include "platform/clock.h"

using platform::MouseEventType;

namespace {

// Tied to the factor 0.125 (1/8) in cmd_drag: change both together, or a segment no longer ends on
// its point.
constexpr int steps_per_segment = 8;

struct WheelDeltas {
    int32_t vertical;
    int32_t horizontal;
};

WheelDeltas deltas_for_direction(const char* direction) {
    if (std::strcmp(direction, "up") == 0) return {80, 0};
    if (std::strcmp(direction, "down") == 0) return {-80, 0};
    if (std::strcmp(direction, "left") == 0) return {0, 80};
    if (std::strcmp(direction, "right") == 0) return {0, -80};
    return {0, 0};
}

}  // namespace

void cmd_drag(int argc, char** argv) {
    // Points start at argv[3], so from here on the path has at least two.
    if (argc < 5) fail("drag : MODS x,y x,y …");
    uint64_t mask = flags_of(argv[2]);
    // Every point is read before the first event, so a bad one posts nothing.
    std::vector<platform::Point> path;
    path.reserve(static_cast<size_t>(argc - 3));
    for (int i = 3; i < argc; ++i) {
        std::optional<platform::Point> point = read_drag_point(argv[i]);
        if (!point) fail("drag : point invalide");
        path.push_back(clamp_to_display(point->x, point->y));
    }

    post_mouse(MouseEventType::moved, 0, mask, 0, path.front());
    platform::sleep_milliseconds(50);
    post_mouse(MouseEventType::left_down, 0, mask, 1, path.front());
    platform::sleep_milliseconds(50);
    for (size_t i = 1; i < path.size(); ++i) {
        platform::Point from = path[i - 1];
        platform::Point to = path[i];
        for (int k = 1; k <= steps_per_segment; ++k) {
            // From x 100 to 180, k = 1 gives 110 and k = 8 gives 180.
            platform::Point step{from.x + (to.x - from.x) * k * 0.125, from.y + (to.y - from.y) * k * 0.125};
            post_mouse(MouseEventType::left_dragged, 0, mask, 1, step);
            platform::sleep_milliseconds(20);
        }
    }
    platform::sleep_milliseconds(50);
    post_mouse(MouseEventType::left_up, 0, mask, 1, path.back());
}

void cmd_scroll(int argc, char** argv) {
    if (argc < 7) fail("scroll : X Y DIRECTION QUANTITE MODS");
    uint64_t mask = flags_of(argv[6]);
    // One current-position argument is enough to leave the pointer where it is.
    if (!is_current_position(argv[2]) && !is_current_position(argv[3])) {
        post_mouse(MouseEventType::moved, 0, mask, 0, clamp_to_display(read_double(argv[2]), read_double(argv[3])));
        platform::sleep_milliseconds(50);
    }
    int32_t quantity = read_int(argv[5]);
    // Zero and negative quantities still scroll one notch.
    int32_t notches = quantity >= 2 ? quantity : 1;
    WheelDeltas deltas = deltas_for_direction(argv[4]);
    for (int32_t i = 0; i < notches; ++i) {
        platform::EventRef event = platform::create_scroll_event(source(), deltas.vertical, deltas.horizontal);
        if (event) {
            if (mask != 0) platform::set_event_flags(*event, mask);
            post_or_fail(*event);
        }
        platform::sleep_milliseconds(25);
    }
}
