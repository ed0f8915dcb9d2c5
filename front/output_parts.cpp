#include "front/output_parts.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "front/process_exit.h"

namespace front {

namespace {

// A pipe that holds a whole reply takes it in one go: the host then reads it
// at its own pace instead of waking us for every 64 KiB. Within the system's
// limit for pipes; where it cannot be widened, it stays as it is. A process
// writes its replies to one output.
void widen_pipe(int fd, size_t bytes) {
    constexpr size_t widest = 1 << 20;
    static size_t known_size = 0;  // what the pipe holds, once asked
    bytes = std::min(bytes, widest);
    if (bytes <= known_size) return;
    int size = fcntl(fd, F_GETPIPE_SZ);
    if (size >= 0 && static_cast<size_t>(size) < bytes) size = fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes));
    // Not a pipe, or not to be widened: asked again only for a larger reply.
    known_size = size >= 0 ? static_cast<size_t>(size) : bytes;
}

}  // namespace

void write_parts(int fd, iovec* next, int left) {
    size_t bytes = 0;
    for (int i = 0; i < left; ++i) bytes += next[i].iov_len;
    widen_pipe(fd, bytes);
    while (left > 0) {
        ssize_t wrote = writev(fd, next, left);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && errno == EAGAIN) {
            pollfd writable{fd, POLLOUT, 0};
            poll(&writable, 1, -1);
            continue;
        }
        // The host closed its end and reads no more replies.
        if (wrote < 0) end_process(1);
        auto done = static_cast<size_t>(wrote);
        for (; left > 0 && done >= next->iov_len; --left, ++next) done -= next->iov_len;
        if (left > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
}

}  // namespace front
