// Progress notifications of a running tool call, for a client that gave a
// progressToken in the call's _meta: values that only grow, sent by the
// call's own threads while it runs, so none comes after its result.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "front/mcp/protocol.h"
#include "input/events.h"

namespace mcp {

class Output;

class ProgressReport {
public:
    // token: the client's progressToken; null when it gave none, and then
    // nothing is sent.
    ProgressReport(Output& output, json token) : output_(output), token_(std::move(token)) {}

    bool asked() const { return !token_.is_null(); }
    // done of total. A value no larger than the last one sent is dropped, and
    // so is one within 100 ms of the last unless it is the end.
    void tell(uint64_t done, uint64_t total);
    // For the input algorithms: tells their steps; empty when nobody asked.
    input::Progress of_steps();

private:
    Output& output_;
    json token_;
    std::mutex lock_;
    std::optional<uint64_t> last_sent_;
    std::chrono::steady_clock::time_point last_sent_at_{};
};

// While it lives, the milliseconds elapsed of a wait of total_ms, told
// every 250 ms from a thread of its own; it is gone (and tells no more) once
// its destructor has returned.
class ElapsedProgress {
public:
    ElapsedProgress(ProgressReport& report, int64_t total_ms);
    ~ElapsedProgress();
    ElapsedProgress(const ElapsedProgress&) = delete;
    ElapsedProgress& operator=(const ElapsedProgress&) = delete;

private:
    void tell_until_stopped(ProgressReport& report, int64_t total_ms);

    std::mutex lock_;
    std::condition_variable stop_asked_;
    bool stopping_ = false;  // under lock_
    std::thread teller_;
};

}  // namespace mcp
