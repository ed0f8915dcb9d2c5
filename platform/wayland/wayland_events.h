// The event services on Wayland: the core's events become requests of the
// virtual pointer and the virtual keyboard on the commands' connection.
#pragma once

#include "platform/backend/backend.h"
#include "platform/events.h"

namespace wayland {

bool open_event_source();
bool is_key_name(const char* name);
// Each event has been handled by the compositor when this returns without a failure.
platform::PostFailure post_event(const morvik_event& event);
void finish_command_events();
void abandon_command_events();
void prepare_exit();

}  // namespace wayland
