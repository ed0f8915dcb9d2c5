/*
 * Runs posted tasks in order on one worker thread, and allocates pixel frames. The queue and its
 * worker meet only in the shared State, under its lock. Destruction sets closing, which the worker
 * checks before taking another task.
 */
#include "platform/backend/serial_queue.h"

#include <pthread.h>

namespace platform {

namespace {

void run_tasks(const std::shared_ptr<SerialQueue::State>& state, const std::string& label) {
    // Thread names are at most 15 characters.
    pthread_setname_np(pthread_self(), label.substr(0, 15).c_str());
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> hold(state->lock);
            state->wake.wait(hold, [&] { return state->closing || !state->tasks.empty(); });
            if (state->closing) return;
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
        }
        // Runs with the lock released, so a task may post to its own queue without deadlock.
        task();
    }
}

}  // namespace

SerialQueue::SerialQueue(std::string queue_label)
    : label(std::move(queue_label)),
      state(std::make_shared<State>()),
      worker([shared = state, name = label] { run_tasks(shared, name); }) {}

SerialQueue::~SerialQueue() {
    // Outlives the locked block below, so whatever the dropped tasks captured is destroyed after
    // the lock is released.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->closing = true;
        dropped.swap(state->tasks);
    }
    state->wake.notify_all();
    // When a task lets go of the last reference, this runs on the worker, which cannot join
    // itself.
    if (worker.get_id() == std::this_thread::get_id())
        worker.detach();
    else
        worker.join();
}

void SerialQueue::post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->tasks.push_back(std::move(task));
    }
    state->wake.notify_one();
}

SerialQueueRef create_serial_queue(const char* label) { return std::make_shared<SerialQueue>(label); }

void run_on_platform_thread(std::function<void()> work) { std::thread(std::move(work)).detach(); }

std::shared_ptr<Frame> make_frame(int32_t width, int32_t height) {
    auto frame = std::make_shared<Frame>();
    frame->width = width;
    frame->height = height;
    // A width of 1920 gives 7680 bytes a row, so 1080 rows take 8294400.
    frame->stride = static_cast<size_t>(width) * 4;
    frame->storage.reset(new uint8_t[frame->stride * static_cast<size_t>(height)]);
    return frame;
}

}  // namespace platform
