/*
 * Cuts a session's input into lines of bounded length and writes its answers, those of a batch as
 * one array. next_line takes lines out of the buffer and calls read_more only when no LF is left
 * in it. An answer to a single message goes straight to send; one that belongs to a batch is
 * stored until settle_member has counted the last member. The batch's lock guards the stored
 * answers, the output's own lock keeps messages from mixing.
 */
#include "front/mcp/stdio.h"

#include <unistd.h>

#include <cerrno>
#include <utility>


namespace mcp {

namespace {

constexpr size_t read_size = 65536;

// Appends what one read gives; false at the end of input or on an error.
bool read_more(MessageInput& input) {
    char chunk[read_size];
    for (;;) {
        ssize_t got = read(input.fd, chunk, sizeof chunk);
        if (got > 0) {
            input.buffered.append(chunk, static_cast<size_t>(got));
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        input.ended = true;
        return false;
    }
}

}  // namespace

line_status next_line(MessageInput& input, std::string& line, size_t limit) {
    bool overlong = false;
    // The bytes before scanned hold no LF, so after a read only the new ones are searched.
    size_t scanned = 0;
    for (;;) {
        size_t end = input.buffered.find('\n', scanned);
        if (end != std::string::npos) {
            // end counts a CR too: with a limit of 10, ten letters before CR LF give end 11, which
            // is too long.
            if (overlong || end > limit) {
                input.buffered.erase(0, end + 1);
                return line_status::too_long;
            }
            line.assign(input.buffered, 0, end);
            input.buffered.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line_status::complete;
        }
        if (input.buffered.size() > limit) {
            // No need to keep what will be thrown away.
            overlong = true;
            input.buffered.clear();
        }
        scanned = input.buffered.size();
        if (input.ended || !read_more(input)) {
            if (overlong) return line_status::too_long;
            if (input.buffered.empty()) return line_status::end;
            line.swap(input.buffered);
            input.buffered.clear();
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line_status::complete;
        }
    }
}

BatchRef make_batch(size_t members) {
    auto batch = std::make_shared<BatchAnswers>();
    batch->unsettled = members;
    return batch;
}

std::FILE* reserve_output_for_messages() {
    int kept = dup(STDOUT_FILENO);
    if (kept < 0) return stdout;
    std::FILE* stream = fdopen(kept, "w");
    if (stream == nullptr) {
        close(kept);
        return stdout;
    }
    // Text still buffered must leave before descriptor 1 is redirected, or it would come out on
    // standard error.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    return stream;
}

void Output::send(const json& message, const VerbatimTexts& texts) {
    std::lock_guard<std::mutex> hold(lock_);
    texts.write(message, fileno(messages_));
}

void Output::answer(const BatchRef& batch, json message, VerbatimTexts texts) {
    if (!batch) return send(message, texts);
    std::unique_lock<std::mutex> held(batch->lock);
    batch->answers.push_back(std::move(message));
    batch->texts.take(std::move(texts));
    settle_member(*batch, held);
}

void Output::answer_none(const BatchRef& batch) {
    if (!batch) return;
    std::unique_lock<std::mutex> held(batch->lock);
    settle_member(*batch, held);
}

void Output::settle_member(BatchAnswers& batch, std::unique_lock<std::mutex>& held) {
    if (--batch.unsettled != 0 || batch.answers.empty()) return;
    json all = std::move(batch.answers);
    VerbatimTexts texts = std::move(batch.texts);
    // The answers have been moved out by now, so the batch's lock is not held during the write.
    held.unlock();
    send(all, texts);
}

}  // namespace mcp
