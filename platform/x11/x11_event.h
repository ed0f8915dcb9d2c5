// What an event of the core is on X: the XTest input it stands for, and the
// flags that the modifier keys must show while it goes out; and the keys and
// buttons that the running command pressed and has not let go of.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/events.h"

namespace x11 {

using platform::MouseEventType;
using platform::Point;

// A pointer move, press or release, at a point in global coordinates.
struct PointerAction {
    MouseEventType type;
    Point at;
    uint8_t x_button;  // for presses and releases
};

// One wheel click per non-zero delta; the sign tells the direction.
struct WheelAction {
    int32_t vertical;
    int32_t horizontal;
};

// A press or release of a physical key (an X keycode). With text, the press
// types that text instead, whatever the layout, and the release adds nothing.
// With a keysym, the key is whichever gives that keysym when the event goes
// out (keycode 0 until then). Text ahead is what the next presses with text
// will type, for which spare keys may be bound early.
struct KeyAction {
    uint8_t keycode;
    bool down;
    std::optional<std::u16string> text;
    uint32_t keysym = 0;
    std::u16string ahead;
};

// X has no click state (clients count clicks by their own timing), so an
// event's click state is not sent.
struct Input {
    std::variant<PointerAction, WheelAction, KeyAction> action;
    std::optional<uint64_t> flags;  // absent: never set
};

// The X input of an event of the core; none for one that X has no input for
// (a virtual key with no PC key, a button beyond X's, a name that is no
// keysym), which is then not posted.
std::optional<Input> x_input(const morvik_event& event);

// A command that ends as it should leaves its presses down: holding them was
// its purpose (keydown, mouse down), also across processes. A command cut short
// (a failure midway, a termination signal) releases them, so that nothing it
// pressed stays down by accident: a drag stopped halfway would otherwise leave
// its button held for whatever the user does next.
struct PressedInput {
    bool is_button;  // else a key
    uint8_t code;    // the X button or keycode
};

struct CommandPresses {
    std::vector<PressedInput> down;  // in the order they were pressed
};

// Records the press or release of a key or button that the event sends. A
// wheel click or typed text lets go of its keys and buttons within the event.
void note_presses(CommandPresses& presses, const Input& input);

// Sends the releases of held, the last pressed first, without flushing.
void send_releases(xcb_connection_t* connection, const std::vector<PressedInput>& held);

// Sends the releases of everything recorded (send_releases) and forgets it all.
void release_presses(xcb_connection_t* connection, CommandPresses& presses);

// The event functions of the core, on the desktop connection (x11_events.cpp).
bool open_event_source();
bool is_key_name(const char* name);
platform::PostFailure post_event(const morvik_event& event);
void finish_command_events();
void abandon_command_events();
void prepare_exit();

}  // namespace x11
