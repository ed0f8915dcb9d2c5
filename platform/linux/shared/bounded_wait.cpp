#include "platform/linux/shared/bounded_wait.h"

#include <future>
#include <memory>
#include <system_error>
#include <thread>

namespace platform {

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
