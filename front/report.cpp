#include "front/report.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "front/process_exit.h"

bool serving = false;
const char* serve_id = "";
char serve_error[serve_error_size];

namespace {

std::string* collected = nullptr;

// A host reads replies line by line, some taking a lone CR for a line end too.
char within_line(char c) { return (c == '\r' || c == '\n') ? ' ' : c; }

const char* failure_word(failure_kind kind) {
    if (kind == failure_kind::permission) return "perm";
    return kind == failure_kind::unsupported ? "unsupported" : "err";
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

// The parts in one write where the output takes them: through the standard
// output's buffer the text would be copied, or cut into three writes, each of
// which wakes the host to read.
void write_all(iovec* next, int left) {
    std::fflush(stdout);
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

void set_serve_id(char* id) {
    for (char* c = id; *c != '\0'; ++c) *c = within_line(*c);
    serve_id = id;
}

void set_serve_error(const char* message) {
    size_t length = strnlen(message, serve_error_size - 1);
    for (size_t i = 0; i < length; ++i) serve_error[i] = within_line(message[i]);
    serve_error[length] = '\0';
}

void fail(failure_kind kind, const char* message) {
    if (serving) {
        set_serve_error(message);
        throw request_failure{kind};
    }
    std::fprintf(stderr, "%s\n", message);
    end_process(kind == failure_kind::permission ? 3 : 1);
}

void fail(const char* message) { fail(failure_kind::error, message); }

void fail_on(const input::Failure& failure) {
    if (failure) fail(failure->c_str());
}

void reply_failure(failure_kind kind) { std::printf("%s %s %s\n", serve_id, failure_word(kind), serve_error); }

void reply() {
    if (collected == nullptr && serving) std::printf("%s ok \n", serve_id);
}

void reply(const char* format, ...) {
    va_list values;
    va_start(values, format);
    if (collected != nullptr) {
        va_list measuring;
        va_copy(measuring, values);
        int length = std::vsnprintf(nullptr, 0, format, measuring);
        va_end(measuring);
        if (length > 0) {
            size_t start = collected->size();
            collected->resize(start + static_cast<size_t>(length) + 1);
            std::vsnprintf(collected->data() + start, static_cast<size_t>(length) + 1, format, values);
            collected->pop_back();  // the terminating zero
        }
        va_end(values);
        return;
    }
    if (serving) std::printf("%s ok ", serve_id);
    std::vprintf(format, values);
    va_end(values);
    std::putchar('\n');
}

void reply_text(std::string_view text) {
    if (collected != nullptr) {
        collected->append(text);
        return;
    }
    std::string head = serving ? std::string(serve_id) + " ok " : std::string();
    char line_feed = '\n';
    widen_pipe(STDOUT_FILENO, head.size() + text.size() + 1);
    iovec parts[3] = {{head.data(), head.size()}, {const_cast<char*>(text.data()), text.size()}, {&line_feed, 1}};
    write_all(parts, 3);
}

ReplyCollector::ReplyCollector(std::string& text) { collected = &text; }

ReplyCollector::~ReplyCollector() { collected = nullptr; }
