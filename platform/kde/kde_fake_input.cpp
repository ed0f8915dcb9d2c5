/*
 * Sends pointer moves, buttons, wheel turns and keys as requests on the connection's fake input
 * object. Each request is followed by wayland::delivered, whose failure goes back to the caller,
 * so a sequence can stop at the first one. Pointer, button and wheel requests first pass through a
 * one-time wait; keys skip it. A delivered move is remembered in last_position, which post_mouse
 * compares to tell whether a button needs a move first.
 */
#include "platform/kde/kde_fake_input.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/wayland/wayland_delivery.h"

namespace kde {

namespace {

// A wheel notch scrolls 15 units, as compositors count one of a mouse.
constexpr double units_per_step = 15;
constexpr std::chrono::milliseconds first_pointer_grace{100};

// The fake device joined the seat when the connection bound fake input: where
// the seat had no pointer before, clients ask for theirs only once told that
// it has one, and would miss what comes first.
void let_clients_take_the_pointer(Desktop& desktop) {
    if (desktop.pointer_announced) return;
    // Set before the check, so the wait happens at most once per connection; forget() clears it
    // for the next one.
    desktop.pointer_announced = true;
    const std::optional<uint32_t>& before = desktop.connection->first_seat_capabilities;
    // A seat that began with only a keyboard (2 & 1 == 0) gets the 100 ms sleep; one whose
    // capabilities are unknown does not.
    if (before && (*before & WL_SEAT_CAPABILITY_POINTER) == 0) std::this_thread::sleep_for(first_pointer_grace);
}

}  // namespace

platform::PostFailure move_pointer(Desktop& desktop, platform::Point to) {
    std::string why;
    std::optional<wayland::MainOutput> main = wayland::main_output(*desktop.connection, desktop.places, why);
    if (!main) return why;
    let_clients_take_the_pointer(desktop);
    // For example, x = 10.6 becomes 11; with the main output at x = 1920 the request carries 1931,
    // while last_position keeps 11.
    platform::Point placed{std::round(to.x), std::round(to.y)};
    org_kde_kwin_fake_input_pointer_motion_absolute(desktop.connection->fake_input.get(),
                                                    wl_fixed_from_double(placed.x + main->area.x),
                                                    wl_fixed_from_double(placed.y + main->area.y));
    if (platform::PostFailure failure = wayland::delivered(*desktop.connection)) return failure;
    // Recorded only after delivery: a failed move keeps the old position.
    desktop.last_position = placed;
    return std::nullopt;
}

platform::PostFailure press_button(Desktop& desktop, uint32_t button, bool down) {
    let_clients_take_the_pointer(desktop);
    org_kde_kwin_fake_input_button(desktop.connection->fake_input.get(), button,
                                   down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    return wayland::delivered(*desktop.connection);
}

platform::PostFailure turn_wheel(Desktop& desktop, bool vertical, int32_t steps) {
    if (steps == 0) return std::nullopt;
    let_clients_take_the_pointer(desktop);
    org_kde_kwin_fake_input_axis(desktop.connection->fake_input.get(),
                                 vertical ? WL_POINTER_AXIS_VERTICAL_SCROLL : WL_POINTER_AXIS_HORIZONTAL_SCROLL,
                                 wl_fixed_from_double(units_per_step * steps));
    return wayland::delivered(*desktop.connection);
}

platform::PostFailure press_evdev_key(Desktop& desktop, uint32_t code, bool down) {
    org_kde_kwin_fake_input_keyboard_key(desktop.connection->fake_input.get(), code,
                                         down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    return wayland::delivered(*desktop.connection);
}

}  // namespace kde
