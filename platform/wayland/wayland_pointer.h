// The virtual pointer: absolute moves to points of the main output, buttons,
// the wheel, on a connection made with the seat, xdg_output and
// virtual_pointer among the protocols it needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/events.h"
#include "platform/wayland/wayland_main_output.h"

namespace wayland {

// Buttons as the kernel numbers them (BTN_LEFT ...), which the protocol carries.
enum class Button : uint32_t {
    left = 0x110,
    right = 0x111,
    middle = 0x112,
    back = 0x113,     // BTN_SIDE, X button 8
    forward = 0x114,  // BTN_EXTRA, X button 9
};

enum class WheelAxis { vertical, horizontal };

struct PointerDevice {
    Owned<zwlr_virtual_pointer_v1> device;
    // Where it last put the pointer, in the main output's coordinates: no
    // client may ask the compositor where the pointer is.
    std::optional<platform::Point> last_position;
    OutputArea main_when_placed;  // the main output's area then
    uint64_t placed_in = 0;       // the connection's layout_changes then
    // The connection's layout_changes when the running command read the
    // layout that its points are in (read_layout); none before the first read.
    std::optional<uint64_t> layout_read;
};

// The main output as the compositor has it now, for a command about to take
// its size or the pointer's place: what the compositor sent meanwhile (an
// output turned, moved, resized) is read first, the pointer's known place
// follows it as the compositor keeps it (where an output still holds it,
// else it is no longer known), and the command's points count as points of
// this layout. None, with a French message in why, as main_output says.
std::optional<MainOutput> read_layout(Connection& connection, OutputPlaces& places, PointerDevice& pointer,
                                      std::string& why);

// Moves the pointer to a point of the main output (0,0 its top left corner,
// fractions kept to 1/256 point), taken as it is (the caller clamps).
// Creates the virtual pointer at first use. Fails, posting nothing, when the
// layout changed since the command read it, and after the move when it
// changed while the compositor took it (the point may have meant another
// place by then). Returns why the move did not happen; it has when the
// compositor has handled it.
platform::PostFailure move_pointer(Connection& connection, OutputPlaces& places, PointerDevice& pointer,
                                   platform::Point to);

// Presses or releases a button where the pointer is.
platform::PostFailure press_button(Connection& connection, OutputPlaces& places, PointerDevice& pointer,
                                   Button button, bool down);

// Turns the wheel by whole steps (notches): on the vertical axis positive
// steps scroll down, on the horizontal axis right, as the protocol counts.
platform::PostFailure turn_wheel(Connection& connection, OutputPlaces& places, PointerDevice& pointer,
                                 WheelAxis axis, int32_t steps);

}  // namespace wayland
