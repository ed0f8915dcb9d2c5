#include "platform/linux/shared/capture_loop_requests.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <utility>

namespace platform {

LoopRequests::LoopRequests(const StreamConfiguration& configuration)
    : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), configuration_(configuration) {}

LoopRequests::~LoopRequests() {
    if (wake_fd_ >= 0) close(wake_fd_);
}

void LoopRequests::wake() const {
    uint64_t one = 1;
    if (wake_fd_ >= 0 && write(wake_fd_, &one, sizeof one) < 0) {
        // The counter is full, so a wake-up is pending anyway.
    }
}

void LoopRequests::clear_wake() const {
    uint64_t count = 0;
    if (wake_fd_ >= 0 && read(wake_fd_, &count, sizeof count) < 0) {
        // Already cleared: nothing to do.
    }
}

void LoopRequests::reconfigure(const StreamConfiguration& configuration, Answer answered) {
    CaptureError ended_with;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!ended_) {
            configuration_ = configuration;
            changed_ = true;
            unanswered_.push_back(std::move(answered));
            answered = nullptr;
        } else {
            ended_with = ended_with_;
        }
    }
    if (answered) return answered(ended_with);
    wake();
}

void LoopRequests::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake();
}

bool LoopRequests::take_news(StreamConfiguration& configuration, bool& changed) {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return true;
    configuration = configuration_;
    changed = changed_;
    changed_ = false;
    std::move(unanswered_.begin(), unanswered_.end(), std::back_inserter(waiting_));
    unanswered_.clear();
    return false;
}

void LoopRequests::answer_waiting() {
    std::vector<Answer> answered;
    answered.swap(waiting_);
    for (Answer& handler : answered) handler(std::nullopt);
}

bool LoopRequests::end(const CaptureError& error) {
    std::vector<Answer> unanswered;
    unanswered.swap(waiting_);
    bool stopping = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        ended_ = true;
        ended_with_ = error;
        stopping = stopping_;
        std::move(unanswered_.begin(), unanswered_.end(), std::back_inserter(unanswered));
        unanswered_.clear();
    }
    for (Answer& handler : unanswered) handler(error);
    return stopping;
}

RequestedCaptureLoop::RequestedCaptureLoop(const StreamConfiguration& configuration, CaptureSinks sinks)
    : sinks_(std::move(sinks)), requests_(configuration) {}

void RequestedCaptureLoop::reconfigure(const StreamConfiguration& configuration,
                                       std::function<void(CaptureResult)> answered) {
    requests_.reconfigure(configuration, std::move(answered));
}

void RequestedCaptureLoop::stop() { requests_.stop(); }

void RequestedCaptureLoop::end_run(const std::function<void(CaptureResult)>& started, bool started_well,
                                   const CaptureResult& failure, const CaptureError& otherwise) {
    CaptureError ended = failure ? *failure : otherwise;
    if (!started_well) started(ended);
    bool stopping = requests_.end(ended);
    if (failure && started_well && !stopping) sinks_.stopped(*failure);
}

}  // namespace platform
