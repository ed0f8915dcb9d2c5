/*
 * Creates the shared event source on demand and turns a refused post into an exception with the
 * desktop's message.
 */
#include "input/event_source.h"

#include "input/input_failure.h"

platform::EventSource* source() {
    static platform::EventSource* s = nullptr;
    if (s == nullptr) s = platform::create_event_source();
    return s;
}

void post_or_throw(const platform::Event& event) {
    platform::PostFailure failure = platform::post_event(event);
    if (failure) throw input_failure(*failure);
}
