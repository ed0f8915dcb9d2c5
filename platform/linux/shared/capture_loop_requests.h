// What the owner of a capture loop asks of it from other threads (a new
// configuration, the stop), shared by the loops of every backend: kept under
// a lock, with an eventfd that wakes the loop out of its wait on the
// desktop's socket.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/capture.h"
#include "platform/linux/shared/capture_loop.h"

namespace platform {

class LoopRequests {
public:
    using Answer = std::function<void(CaptureResult)>;

    explicit LoopRequests(const StreamConfiguration& configuration);
    ~LoopRequests();
    LoopRequests(const LoopRequests&) = delete;
    LoopRequests& operator=(const LoopRequests&) = delete;

    // From any thread, as CaptureLoop's own. A loop that has ended answers at
    // once, on the calling thread, with the error it ended with.
    void reconfigure(const StreamConfiguration& configuration, Answer answered);
    void stop();

    // False when the system gave no eventfd: then nothing can wake the loop.
    bool wakeable() const { return wake_fd_ >= 0; }
    // For the loop's poll: readable once woken; clear_wake after poll saw it.
    int wake_fd() const { return wake_fd_; }
    void clear_wake() const;

    // On the loop's thread. True once the stop is asked; otherwise the
    // configuration asked for now, changed telling whether it is new since the
    // last look. The reconfigurations asked for until now wait for the next
    // frame (which is made with it).
    bool take_news(StreamConfiguration& configuration, bool& changed);
    // A frame made with the configuration last taken has gone out.
    void answer_waiting();
    // Once, when the loop ends: every reconfiguration not answered yet, and
    // each one asked for from now on, gets error. Whether the stop was asked.
    bool end(const CaptureError& error);

private:
    void wake() const;

    const int wake_fd_;
    std::vector<Answer> waiting_;  // the loop's thread only

    std::mutex lock_;  // guards what follows
    StreamConfiguration configuration_;
    bool changed_ = false;
    std::vector<Answer> unanswered_;
    bool stopping_ = false;
    bool ended_ = false;
    CaptureError ended_with_;
};

// A capture loop whose owner's requests go through LoopRequests, as
// CaptureLoop's reconfigure and stop, and whose run ends through end_run.
class RequestedCaptureLoop : public CaptureLoop {
public:
    void reconfigure(const StreamConfiguration& configuration, std::function<void(CaptureResult)> answered) override;
    void stop() override;

protected:
    RequestedCaptureLoop(const StreamConfiguration& configuration, CaptureSinks sinks);

    // The end of run, with failure if the loop failed, else with otherwise
    // (it was stopped, or the desktop ended it): a loop that never started
    // tells started, the reconfigurations waiting hear it, and a failure after
    // the start goes to the sinks unless the stop was asked.
    void end_run(const std::function<void(CaptureResult)>& started, bool started_well, const CaptureResult& failure,
                 const CaptureError& otherwise);

    const CaptureSinks sinks_;
    LoopRequests requests_;
};

}  // namespace platform
