/*
 * Serves requests with two threads: the main one sets things up and stays in the platform's main
 * loop, while a detached one reads a line, splits it, runs its words and writes the reply before
 * reading the next. Replies therefore come in the order of the requests. The tokens point into the
 * reused line buffer, so they hold only until the next read.
 */
#include "front/serve.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "front/command_table.h"
#include "front/commands.h"
#include "front/output_parts.h"
#include "front/process_exit.h"
#include "front/screen_capture.h"
#include "platform/desktop.h"

namespace front {

namespace {

const char* status_word(FailureKind kind) {
    if (kind == FailureKind::permission) return "perm";
    return kind == FailureKind::unsupported ? "unsupported" : "err";
}

// One reply line, "ID STATUS TEXT", in one write straight from its parts.
void write_line(std::string_view id, const char* status, std::string_view text) {
    std::string head = std::string(id) + " " + status + " ";
    char line_feed = '\n';
    // iovec has no const pointer, hence the const_cast; writing only reads the text. Using the
    // parts as they are avoids copying a large payload such as a shot.
    iovec parts[3] = {{head.data(), head.size()}, {const_cast<char*>(text.data()), text.size()}, {&line_feed, 1}};
    write_parts(STDOUT_FILENO, parts, 3);
}

}  // namespace

void write_reply(std::string_view id, const Outcome& outcome) {
    if (!outcome) {
        const Failure& failure = outcome.failure();
        return write_line(id, status_word(failure.kind), one_line_message(failure.message));
    }
    std::string formatted;
    write_line(id, "ok", payload_of(*outcome, formatted));
}

// A run of spaces separates once: "7 move  3 4" gives the four tokens 7, move, 3 and 4. Words
// after the 159th are dropped, which leaves the last slot of tokens for the null.
int tokenize_line(char* line, size_t length, char* tokens[max_line_tokens + 1]) {
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) --length;
    line[length] = '\0';
    int count = 0;
    char* p = line;
    while (count < max_line_tokens) {
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        tokens[count++] = p;
        while (*p != ' ' && *p != '\0') ++p;
        if (*p == '\0') break;
        *p++ = '\0';
    }
    tokens[count] = nullptr;
    return count;
}

void serve_start() {
    // Comes before the serve thread starts, so that the capture side is reached on the main
    // thread.
    open_screen_capture();
    end_when_host_hangs_up(STDOUT_FILENO);
    std::thread(serve_loop).detach();
    platform::run_main_loop();
}

void serve_loop() {
    PermissionGate gate(session_trust_ms);
    char* line = nullptr;  // reused for every line, grown by getline
    size_t capacity = 0;
    char* tokens[max_line_tokens + 1];
    for (;;) {
        ssize_t length = getline(&line, &capacity, stdin);
        if (length < 0) end_process(0);
        int count = tokenize_line(line, static_cast<size_t>(length), tokens);
        // An empty line, or an id without a command, gets no reply.
        if (count < 2) continue;
        // The id is echoed: its CRs and LFs would split the reply.
        for (char* c = tokens[0]; *c != '\0'; ++c) *c = within_line(*c);
        // The id is not part of the command: of the four tokens in "7 move 3 4", the last three
        // are passed on.
        write_reply(tokens[0], run_words(Arguments(tokens + 1, static_cast<size_t>(count - 1)), Mode::serve, gate));
    }
}

}  // namespace front
