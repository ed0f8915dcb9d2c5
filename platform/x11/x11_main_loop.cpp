// X needs no main loop on the main thread: the capture side runs on its own
// queue, so the main thread only waits for the process to end.
#include <unistd.h>

#include "capture/platform_capture.h"

namespace platform {

void run_main_loop() {
    for (;;) pause();
}

}  // namespace platform
