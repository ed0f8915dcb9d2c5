// The clock of every backend but the simulated one: the raw monotonic clock
// stands for the uptime clock (it does not advance while the machine is
// suspended and is not slewed), pauses are plain sleeps, and bounded waits
// run their work on a thread of its own.
#include "platform/backend/posix_clock.h"

#include <time.h>

#include <chrono>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/clock.h"

namespace platform {

uint64_t uptime_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void sleep_for(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool finished_within(std::chrono::milliseconds limit, std::function<bool()> work) {
    // Shared with the thread, which may outlive the wait.
    auto result = std::make_shared<std::promise<bool>>();
    std::future<bool> finished = result->get_future();
    try {
        std::thread([result, work = std::move(work)] { result->set_value(work()); }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return finished.wait_for(limit) == std::future_status::ready && finished.get();
}

}  // namespace platform
