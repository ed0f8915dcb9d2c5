// The two streams of a session on standard input and output: messages read
// one per line, each of bounded size, and answers written one per line, or
// for a batch one array once every member has been dealt with.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "front/mcp/protocol.h"
#include "front/mcp/verbatim_texts.h"

namespace mcp {

// The input of a session: the file descriptor and what was read from it but
// not handed out yet.
struct MessageInput {
    int fd = 0;
    std::string buffered;
    bool ended = false;
};

enum class line_status { complete, too_long, end };

// The next line, without its LF and a CR before it. A line longer than limit
// bytes is read to its end and thrown away: too_long. A last line without LF
// still counts; after it comes end (also when reading fails).
line_status next_line(MessageInput& input, std::string& line, size_t limit);

struct BatchAnswers {
    std::mutex lock;
    json answers = json::array();
    VerbatimTexts texts;  // of all the answers
    size_t unsettled = 0;  // members not dealt with yet
};

BatchRef make_batch(size_t members);

// Keeps the real standard output for messages alone and points descriptor 1
// at standard error, so that no stray write of a library can break a message.
// Returns the stream that the messages go to (standard output itself where
// it cannot be kept).
std::FILE* reserve_output_for_messages();

// Where the answers go, whichever thread gives them.
class Output {
public:
    explicit Output(std::FILE* messages) : messages_(messages) {}

    // Writes the message, with the texts that it carries in place of their
    // markers, and a line feed, whole. Output that can no longer be written
    // (the host closed its end) ends the process with status 1.
    void send(const json& message, const VerbatimTexts& texts = {});

    // Each message, and each member of a batch, gets exactly one of these two:
    // its answer, or none (a notification, a cancelled request). A batch goes
    // out when its last member has been dealt with, unless it has no answer at all.
    void answer(const BatchRef& batch, json message, VerbatimTexts texts = {});
    void answer_none(const BatchRef& batch);

private:
    void settle_member(BatchAnswers& batch, std::unique_lock<std::mutex>& held);

    std::mutex lock_;
    std::FILE* messages_;  // written through its descriptor, its buffer left empty
};

}  // namespace mcp
