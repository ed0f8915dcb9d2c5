#include "input/events.h"

namespace input {

platform::EventSource* source() {
    static platform::EventSource* s = nullptr;
    if (s == nullptr) s = platform::create_event_source();
    return s;
}

}  // namespace input
