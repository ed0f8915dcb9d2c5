#include "tests/clients/cpu_load.h"

#include <sched.h>
#include <signal.h>

#include <string>
#include <thread>

namespace {

// The cores this process may run on (fewer than the machine's under taskset),
// which stress-ng's workers inherit.
int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

}  // namespace

CpuLoad::CpuLoad()
    : workers_(usable_cores()),
      stress_({"stress-ng", "--cpu", std::to_string(workers_), "--quiet"}, environment_with_display("")) {}

CpuLoad::~CpuLoad() {
    // Its workers end with it.
    stress_.send_signal(SIGTERM);
    stress_.finish(std::chrono::seconds(10));
}
