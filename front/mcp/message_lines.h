// Reading the messages of a stdio session: one per line, each of bounded size.
#pragma once

#include <cstddef>
#include <string>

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
