// The simulated desktop has no main loop of its own: the main thread just waits.
#include <unistd.h>

#include "capture/platform_capture.h"

namespace platform {

void run_main_loop() {
    for (;;) pause();
}

}  // namespace platform
