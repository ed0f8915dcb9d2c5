/*
 * Cuts the bytes of a descriptor into lines. next_line looks for a line feed in the buffered bytes
 * and asks read_more for another chunk when there is none; what follows the line feed stays in
 * MessageInput for the next call.
 */
#include "front/mcp/message_lines.h"

#include <unistd.h>

#include <cerrno>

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
    size_t scanned = 0;
    for (;;) {
        size_t end = input.buffered.find('\n', scanned);
        if (end != std::string::npos) {
            // end counts the bytes before the line feed, a CR included, so a line of exactly limit
            // bytes passes. overlong covers a line whose beginning was already discarded.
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
        // The bytes kept so far hold no line feed, so the next search starts at the newly read
        // ones.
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
