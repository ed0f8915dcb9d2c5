// The serial queue of the capture services, shared by every backend: one
// thread of ours that runs the queue's tasks in order, one at a time.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/capture.h"

namespace platform {

struct SerialQueue {
    explicit SerialQueue(std::string queue_label);
    // Waits for the task that runs, if any; tasks not yet started are dropped.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> task);

    const std::string label;

    // Shared with the worker thread, which may outlive the queue when the
    // queue's last reference goes from one of its own tasks.
    struct State {
        std::mutex lock;
        std::condition_variable wake;
        std::deque<std::function<void()>> tasks;
        bool closing = false;
    };

private:
    std::shared_ptr<State> state;
    std::thread worker;
};

// Runs work once on a thread of its own, as the platform's completion
// handlers and notifications run.
void run_on_platform_thread(std::function<void()> work);

}  // namespace platform
