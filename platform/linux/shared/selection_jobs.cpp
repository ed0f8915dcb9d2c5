#include "platform/linux/shared/selection_jobs.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::chrono::seconds take_wait{3};

}  // namespace

std::optional<bool> SelectionJobs::write(int which, std::shared_ptr<const std::string> text,
                                         const std::function<bool()>& start) {
    std::future<bool> taken;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (wake_fd_ < 0) wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_fd_ < 0) return false;
        if (!running_) {
            if (!start()) return std::nullopt;
            running_ = true;
        }
        jobs_.push_back({which, std::move(text), {}});
        taken = jobs_.back().done.get_future();
    }
    uint64_t one = 1;
    if (::write(wake_fd_, &one, sizeof one) < 0) return false;
    if (taken.wait_for(take_wait) != std::future_status::ready) return false;
    return taken.get();
}

std::vector<SelectionJobs::Job> SelectionJobs::take_jobs(bool connected) {
    uint64_t woken = 0;
    while (read(wake_fd_, &woken, sizeof woken) > 0) {
    }
    std::vector<Job> jobs;
    std::lock_guard<std::mutex> hold(lock_);
    jobs.swap(jobs_);
    if (!connected) {
        running_ = false;
        for (HeldText& held : held_) held = {};
    }
    return jobs;
}

void SelectionJobs::publish(const HeldText (&held)[selection_count], std::vector<Job>& jobs,
                            const std::vector<bool>& taken) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (int which = 0; which < selection_count; ++which) held_[which] = held[which];
    }
    for (size_t i = 0; i < jobs.size(); ++i) jobs[i].done.set_value(taken[i]);
}

std::vector<std::pair<int, HeldText>> SelectionJobs::holding() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::pair<int, HeldText>> held;
    for (int which = 0; which < selection_count; ++which)
        if (held_[which].text) held.emplace_back(which, held_[which]);
    return held;
}

}  // namespace platform
