// The capture services that the capture side needs; each backend implements them.
#pragma once

namespace platform {

// Parks the calling thread in the platform's main loop for the life of the process.
[[noreturn]] void run_main_loop();

}  // namespace platform
