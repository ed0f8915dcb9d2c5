#include "platform/posix/wake_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

WakeSignal::WakeSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
    if (fd_ >= 0) close(fd_);
}

void WakeSignal::wake() const {
    uint64_t one = 1;
    if (fd_ >= 0 && write(fd_, &one, sizeof one) < 0) {
        // The counter is full, so a wake-up is pending anyway.
    }
}

void WakeSignal::clear() const {
    uint64_t count = 0;
    if (fd_ >= 0 && read(fd_, &count, sizeof count) < 0) {
        // Already cleared: nothing to do.
    }
}

}  // namespace platform
