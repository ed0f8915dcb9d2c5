#include "input/event_source.h"

platform::EventSource* source() {
    static platform::EventSource* s = nullptr;
    if (s == nullptr) s = platform::create_event_source();
    return s;
}
