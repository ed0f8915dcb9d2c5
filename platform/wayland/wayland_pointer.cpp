#include "platform/wayland/wayland_pointer.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/messages.h"
#include "platform/wayland/wayland_delivery.h"

namespace wayland {

namespace {

// Absolute positions travel as whole numbers over an extent: in 1/256 points,
// a pointer keeps the fractions the commands carry.
constexpr double position_steps_per_point = 256;
// A notch of a wheel scrolls 15 units, as compositors count one of a mouse.
constexpr double units_per_step = 15;
constexpr std::chrono::milliseconds first_pointer_grace{100};

constexpr const char* layout_changed = messages::screens_changed.french;

uint32_t steps_of(double points) {
    return static_cast<uint32_t>(std::lround(std::max(0.0, points) * position_steps_per_point));
}

// A pointer of the whole layout, not bound to an output: compositors differ
// on an output-bound pointer, reading its positions in the output's own
// orientation (as for a touchscreen: a turned output turns them again), in
// its logical one, or over the whole layout, while all of them read the
// positions of an unbound pointer over the layout's logical coordinates.
platform::PostFailure attach(Connection& connection, OutputPlaces& places, PointerDevice& pointer, MainOutput& main) {
    std::string why;
    std::optional<MainOutput> found = main_output(connection, places, why);
    if (!found) return why;
    main = *found;
    if (pointer.device) return std::nullopt;
    bool seat_had_pointer = (connection.seat_capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    pointer.device.reset(zwlr_virtual_pointer_manager_v1_create_virtual_pointer(
        connection.virtual_pointer_manager.get(), connection.seat.get()));
    // As for a first keyboard: clients ask for their pointer only once the
    // seat says it has one, and would miss what comes before.
    if (!seat_had_pointer) {
        if (!round_trip(connection, why)) return why;
        std::this_thread::sleep_for(first_pointer_grace);
    }
    return std::nullopt;
}

bool in_layout(const OutputPlaces& places, double x, double y) {
    return std::any_of(places.places.begin(), places.places.end(),
                       [x, y](const std::unique_ptr<OutputPlace>& place) { return place->area.contains(x, y); });
}

void note_placed(PointerDevice& pointer, platform::Point at, const MainOutput& main, const Connection& connection) {
    pointer.last_position = at;
    pointer.main_when_placed = main.area;
    pointer.placed_in = connection.layout_changes;
}

}  // namespace

std::optional<MainOutput> read_layout(Connection& connection, OutputPlaces& places, PointerDevice& pointer,
                                      std::string& why) {
    if (!dispatch_arrived(connection, why)) return std::nullopt;
    std::optional<MainOutput> main = main_output(connection, places, why);
    if (!main) return std::nullopt;
    if (pointer.last_position && pointer.placed_in != connection.layout_changes) {
        // The compositor leaves the pointer where it was in the layout while
        // an output holds that place, and moves it when none does.
        double x = pointer.main_when_placed.x + pointer.last_position->x;
        double y = pointer.main_when_placed.y + pointer.last_position->y;
        if (in_layout(places, x, y))
            note_placed(pointer, {x - main->area.x, y - main->area.y}, *main, connection);
        else
            pointer.last_position.reset();
    }
    pointer.layout_read = connection.layout_changes;
    return main;
}

platform::PostFailure move_pointer(Connection& connection, OutputPlaces& places, PointerDevice& pointer,
                                   platform::Point to) {
    // A change that came while the command paused is seen before the move,
    // which would then mean another place.
    std::string why;
    if (!dispatch_arrived(connection, why)) return why;
    MainOutput main;
    if (platform::PostFailure failure = attach(connection, places, pointer, main)) return failure;
    if (pointer.layout_read && *pointer.layout_read != connection.layout_changes) return layout_changed;
    OutputArea span = layout_bounds(places);
    double x = to.x + main.area.x - span.x;
    double y = to.y + main.area.y - span.y;
    uint64_t layout_sent = connection.layout_changes;
    zwlr_virtual_pointer_v1_motion_absolute(pointer.device.get(), event_time(), steps_of(x), steps_of(y),
                                            steps_of(span.width), steps_of(span.height));
    zwlr_virtual_pointer_v1_frame(pointer.device.get());
    if (platform::PostFailure failure = delivered(connection)) return failure;
    if (connection.layout_changes != layout_sent) {
        pointer.last_position.reset();
        return layout_changed;
    }
    note_placed(pointer, to, main, connection);
    return std::nullopt;
}

platform::PostFailure press_button(Connection& connection, OutputPlaces& places, PointerDevice& pointer,
                                   Button button, bool down) {
    MainOutput main;
    if (platform::PostFailure failure = attach(connection, places, pointer, main)) return failure;
    zwlr_virtual_pointer_v1_button(pointer.device.get(), event_time(), static_cast<uint32_t>(button),
                                   down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer.device.get());
    return delivered(connection);
}

platform::PostFailure turn_wheel(Connection& connection, OutputPlaces& places, PointerDevice& pointer,
                                 WheelAxis axis, int32_t steps) {
    if (steps == 0) return std::nullopt;
    MainOutput main;
    if (platform::PostFailure failure = attach(connection, places, pointer, main)) return failure;
    uint32_t wheel_axis =
        axis == WheelAxis::vertical ? WL_POINTER_AXIS_VERTICAL_SCROLL : WL_POINTER_AXIS_HORIZONTAL_SCROLL;
    zwlr_virtual_pointer_v1_axis_source(pointer.device.get(), WL_POINTER_AXIS_SOURCE_WHEEL);
    zwlr_virtual_pointer_v1_axis_discrete(pointer.device.get(), event_time(), wheel_axis,
                                          wl_fixed_from_double(units_per_step * steps), steps);
    zwlr_virtual_pointer_v1_frame(pointer.device.get());
    return delivered(connection);
}

}  // namespace wayland
