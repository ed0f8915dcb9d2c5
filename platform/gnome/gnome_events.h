// The events of events.h on GNOME, through the remote desktop session:
// pointer positions absolute on the main monitor's stream, buttons, the
// wheel in notches, keys of the layout by their codes, keys named by keysym
// and text as the current layout has them (gnome_text.h).
#pragma once

#include "platform/backend/backend.h"
#include "platform/events.h"

namespace gnome {

bool is_key_name(const char* name);
platform::PostFailure post_event(const morvik_event& event);
void finish_command_events();
void abandon_command_events();
// Lets go of all the process holds and ends the session.
void prepare_exit();

}  // namespace gnome
