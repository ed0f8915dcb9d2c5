// The selections that the process serves, as both Linux backends keep them:
// writes handed to the one thread that serves them (which alone touches its
// connection) through a queue and a wake-up descriptor, and what that thread
// holds copied out for the end of the process.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The two selections, by platform::Selection.
inline constexpr int selection_count = 2;

// What is held of one selection: its text (none: not held), and the desktop's
// time from which it is held where the desktop has such times (0 otherwise).
struct HeldText {
    std::shared_ptr<const std::string> text;
    uint32_t since = 0;
};

class SelectionJobs {
public:
    struct Job {
        int which;
        std::shared_ptr<const std::string> text;
        std::promise<bool> done;
    };

    // Queues the write and waits for the serving thread's answer (false:
    // not taken, or no answer within 3 s). When no thread serves, start runs
    // first, under the lock: it starts one, or says why not (then none).
    std::optional<bool> write(int which, std::shared_ptr<const std::string> text, const std::function<bool()>& start);

    // For the serving thread: readable when writes are queued.
    int wake_fd() const { return wake_fd_; }
    // The writes queued since the last call; connected false marks the
    // thread as gone (the next write starts another).
    std::vector<Job> take_jobs(bool connected);
    // What the thread holds now, after the writes of jobs were done (taken:
    // whether each took its selection); only then are their writers
    // answered, so that a process that ends at once hands the text over.
    void publish(const HeldText (&held)[selection_count], std::vector<Job>& jobs, const std::vector<bool>& taken);

    // For the end of the process: what was last published as held.
    std::vector<std::pair<int, HeldText>> holding();

private:
    std::mutex lock_;
    bool running_ = false;
    int wake_fd_ = -1;
    std::vector<Job> jobs_;
    HeldText held_[selection_count];
};

}  // namespace platform
