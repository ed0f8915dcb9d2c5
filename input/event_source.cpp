#include "input/event_source.h"

#include "front/report.h"

platform::EventSource* source() {
    static platform::EventSource* s = nullptr;
    if (s == nullptr) s = platform::create_event_source();
    return s;
}

void post_or_fail(platform::Event& event) {
    platform::PostFailure failure = platform::post_event(event);
    if (failure) fail(failure->c_str());
}
