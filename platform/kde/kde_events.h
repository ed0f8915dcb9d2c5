// The event services on kwin: the core's events become requests of kwin's
// fake input device on the commands' connection.
#pragma once

#include "platform/backend/backend.h"
#include "platform/events.h"

namespace kde {

bool open_event_source();
bool is_key_name(const char* name);
// Each event has been handled by kwin when this returns without a failure.
platform::PostFailure post_event(const morvik_event& event);
void finish_command_events();
void abandon_command_events();
void prepare_exit();

}  // namespace kde
