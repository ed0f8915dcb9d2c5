// How every command reports its outcome, in both modes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "input/events.h"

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

// What failed: the command (err), a permission that the desktop withholds
// (perm), or screen capture, which this system does not have (unsupported).
enum class failure_kind { error, permission, unsupported };

// Thrown by fail in serve mode; the serve loop catches it, so the request's
// own resources unwind with it.
struct request_failure {
    failure_kind kind;
};

// One-shot: the message on standard error, exit status 3 for a permission,
// else 1. Serve: abandons the request with a failure of that kind.
[[noreturn]] void fail(failure_kind kind, const char* message);
// A failure of the command itself.
[[noreturn]] void fail(const char* message);
// What input/ could not do, when anything, as the command's failure.
void fail_on(const input::Failure& failure);

// The reply to a serve request that failed: "<id> err|perm|unsupported
// <serve_error>".
void reply_failure(failure_kind kind);

// The message goes into serve_error, cut to 511 bytes and without line breaks,
// so the host's line reading stays in step.
void set_serve_error(const char* message);

// Success output: in serve mode "<id> ok " first; then the formatted text and a
// newline, or with no format only the serve mode's newline.
void reply();
[[gnu::format(printf, 1, 2)]] void reply(const char* format, ...);
// The same with text as the payload, of any size (a shot's base64): written to
// standard output in one go straight from text, not copied into its buffer.
void reply_text(std::string_view text);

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
