// What wakes a capture loop out of its wait on the desktop's socket: an
// eventfd that the loop polls beside that socket, written from any thread.
#pragma once

namespace platform {

class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // False when the system gave no eventfd: then nothing can wake the loop.
    bool usable() const { return fd_ >= 0; }
    // For poll, POLLIN once woken.
    int fd() const { return fd_; }

    // From any thread.
    void wake() const;
    // On the loop's thread, after poll saw it: ready for the next wake-up.
    void clear() const;

private:
    int fd_ = -1;
};

}  // namespace platform
