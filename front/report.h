// How every command reports its outcome, in both modes.
#pragma once

#include <cstddef>
#include <string>

// True from the first serve request on; false for the whole of a one-shot run.
extern bool serving;
// The request id of the serve request being run, as every reply echoes it.
extern const char* serve_id;

// Records id (a token of the request line) as serve_id, its CRs and LFs turned
// into spaces in place, so that no reply to it spans two lines.
void set_serve_id(char* id);

inline constexpr size_t serve_error_size = 512;
// The message of the serve request that failed, at most 511 bytes.
extern char serve_error[serve_error_size];

enum class failure_kind { error, permission };

// Thrown by fail and the accessibility gate in serve mode; the serve loop
// catches it, so the request's own resources unwind with it.
struct request_failure {
    failure_kind kind;
};

// One-shot: the message on standard error, exit status 1. Serve: abandons the
// request with an error failure.
[[noreturn]] void fail(const char* message);

// The message goes into serve_error, cut to 511 bytes and without line breaks,
// so the host's line reading stays in step.
void set_serve_error(const char* message);

// Success output: in serve mode "<id> ok " first; then the formatted text and a
// newline, or with no format only the serve mode's newline.
void reply();
[[gnu::format(printf, 1, 2)]] void reply(const char* format, ...);

// While one lives, success output is not written but kept in text: the
// formatted payload of each reply, nothing for a bare success. For a front end
// that speaks a protocol of its own on standard output. One at a time.
class ReplyCollector {
public:
    explicit ReplyCollector(std::string& text);
    ~ReplyCollector();
    ReplyCollector(const ReplyCollector&) = delete;
    ReplyCollector& operator=(const ReplyCollector&) = delete;
};
