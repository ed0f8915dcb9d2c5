#include "front/capture_commands.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "front/process_exit.h"
#include "front/report.h"
#include "front/screen_capture.h"
#include "input/arguments.h"

namespace {

constexpr size_t shot_error_size = 300;

// Error lines are one line each, whatever a platform description holds.
void write_without_line_breaks(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) std::putchar(*c == '\n' || *c == '\r' ? ' ' : *c);
}

// A pipe that holds a whole reply takes it in one go: the host then reads it
// at its own pace instead of waking us for every 64 KiB. Within the system's
// limit for pipes; where it cannot be widened, it stays as it is.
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

// The reply "<id> ok <text>" in one write straight from the text, which the
// cache may keep: through the standard output's buffer it would be copied,
// or cut into three writes, each of which wakes the host to read.
void write_picture_line(std::string_view text) {
    std::fflush(stdout);
    widen_pipe(STDOUT_FILENO, text.size() + 64);
    std::string head = std::string(serve_id) + " ok ";
    char line_feed = '\n';
    iovec parts[3] = {{head.data(), head.size()}, {const_cast<char*>(text.data()), text.size()}, {&line_feed, 1}};
    iovec* next = parts;
    int left = 3;
    while (left > 0) {
        ssize_t wrote = writev(STDOUT_FILENO, next, left);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && errno == EAGAIN) {
            pollfd writable{STDOUT_FILENO, POLLOUT, 0};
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

}  // namespace

void cmd_shot(int argc, char** argv) {
    if (argc < 4) fail("shot : LARGEUR HAUTEUR [QUALITÉ]");
    int32_t width = read_int(argv[2]);
    int32_t height = read_int(argv[3]);
    double quality = argc > 4 ? read_double(argv[4]) : 0;  // 0: the default quality

    char error[shot_error_size] = {};
    ShotPicture picture;
    int status = screen_shot(ShotRegion{}, width, height, quality, picture, error, sizeof error);
    if (status == capture_ok) {
        write_picture_line(picture.text());
        return;
    }
    const char* word = status == capture_no_permission ? "perm" : status == capture_unavailable ? "unsupported" : "err";
    std::printf("%s %s ", serve_id, word);
    write_without_line_breaks(error);
    std::putchar('\n');
}

void cmd_settle(int argc, char** argv) {
    if (argc < 5) fail("settle : MIN CALME MAX");
    reply("%d", screen_settle(read_int(argv[2]), read_int(argv[3]), read_int(argv[4])));
}
