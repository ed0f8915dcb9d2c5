#include "capture/capture_state.h"

#include "capture/capture.h"
#include "capture/platform_capture.h"

std::mutex* gate = nullptr;

void capture_init() {
    // Only the main thread calls this before the serve thread exists, so the
    // creation itself needs no lock.
    if (gate == nullptr) gate = new std::mutex;
}

void capture_run_main() {
    capture_init();
    platform::run_main_loop();
}
