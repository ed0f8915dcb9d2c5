// Keys and buttons that the running command pressed and has not let go of.
//
// A command that ends as it should leaves them down: holding them was its
// purpose (keydown, mouse down), also across processes. A command cut short (a
// failure midway, a termination signal) releases them, so that nothing it
// pressed stays down by accident: a drag stopped halfway would otherwise leave
// its button held for whatever the user does next.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/x11/x11_event.h"

namespace x11 {

struct PressedInput {
    bool is_button;  // else a key
    uint8_t code;    // the X button or keycode
};

struct CommandPresses {
    std::vector<PressedInput> down;  // in the order they were pressed
};

// Records the press or release of a key or button that the event sends. A
// wheel click or typed text lets go of its keys and buttons within the event.
void note_presses(CommandPresses& presses, const platform::Event& event);

// Sends the releases of everything recorded, the last pressed first, without
// flushing, and forgets it all.
void release_presses(xcb_connection_t* connection, CommandPresses& presses);

}  // namespace x11
