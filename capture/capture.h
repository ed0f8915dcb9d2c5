// The capture side's entry points, as the front end sees them.
#pragma once

// Creates the capture lock if it does not exist yet.
void capture_init();
// Makes sure the lock exists, then gives the calling thread to the platform's
// main loop for good.
[[noreturn]] void capture_run_main();
