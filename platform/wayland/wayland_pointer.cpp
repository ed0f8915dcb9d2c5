#include "platform/wayland/wayland_pointer.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/wayland/wayland_delivery.h"

namespace wayland {

namespace {

// Absolute positions travel as whole numbers over an extent: in 1/256 points,
// a pointer keeps the fractions the commands carry.
constexpr double position_steps_per_point = 256;
// A notch of a wheel scrolls 15 units, as compositors count one of a mouse.
constexpr double units_per_step = 15;
constexpr std::chrono::milliseconds first_pointer_grace{100};

uint32_t steps_of(double points) {
    return static_cast<uint32_t>(std::lround(std::max(0.0, points) * position_steps_per_point));
}

// A pointer whose moves span the main output (or, from a compositor without
// output-bound pointers, the whole layout, with the main output's offset).
platform::PostFailure attach(Connection& connection, OutputPlaces& places, PointerDevice& pointer, MainOutput& main) {
    std::string why;
    std::optional<MainOutput> found = main_output(connection, places, why);
    if (!found) return why;
    main = *found;
    bool bindable = zwlr_virtual_pointer_manager_v1_get_version(connection.virtual_pointer_manager.get()) >=
                    ZWLR_VIRTUAL_POINTER_MANAGER_V1_CREATE_VIRTUAL_POINTER_WITH_OUTPUT_SINCE_VERSION;
    wl_output* wanted = bindable ? main.output : nullptr;
    if (pointer.device && pointer.bound_to == wanted) return std::nullopt;
    bool seat_had_pointer = (connection.seat_capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    pointer.device.reset(
        bindable ? zwlr_virtual_pointer_manager_v1_create_virtual_pointer_with_output(
                       connection.virtual_pointer_manager.get(), connection.seat.get(), wanted)
                 : zwlr_virtual_pointer_manager_v1_create_virtual_pointer(connection.virtual_pointer_manager.get(),
                                                                         connection.seat.get()));
    pointer.bound_to = wanted;
    // As for a first keyboard: clients ask for their pointer only once the
    // seat says it has one, and would miss what comes before.
    if (!seat_had_pointer) {
        if (!round_trip(connection, why)) return why;
        std::this_thread::sleep_for(first_pointer_grace);
    }
    return std::nullopt;
}

}  // namespace

platform::PostFailure move_pointer(Connection& connection, OutputPlaces& places, PointerDevice& pointer,
                                   platform::Point to) {
    MainOutput main;
    if (platform::PostFailure failure = attach(connection, places, pointer, main)) return failure;
    OutputArea span = pointer.bound_to != nullptr ? main.area : layout_bounds(places);
    double x = to.x + (pointer.bound_to != nullptr ? 0 : main.area.x - span.x);
    double y = to.y + (pointer.bound_to != nullptr ? 0 : main.area.y - span.y);
    zwlr_virtual_pointer_v1_motion_absolute(pointer.device.get(), event_time(), steps_of(x), steps_of(y),
                                            steps_of(span.width), steps_of(span.height));
    zwlr_virtual_pointer_v1_frame(pointer.device.get());
    platform::PostFailure failure = delivered(connection);
    if (!failure) pointer.last_position = to;
    return failure;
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
