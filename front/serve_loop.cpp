/*
 * Serves requests one at a time on a detached thread while the main thread runs the platform's
 * loop. A command that succeeds writes its own reply; one that fails throws, and the loop answers
 * for it and goes on to the next line.
 */
#include "front/serve_loop.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/capture.h"
#include "platform/desktop.h"
#include "front/line_tokens.h"
#include "front/process_exit.h"
#include "front/report.h"
#include "front/run_command.h"
#include "front/screen_capture.h"

void serve_start() {
    open_screen_capture();
    end_when_host_hangs_up(STDOUT_FILENO);
    std::thread(serve_loop).detach();
    platform::run_main_loop();
}

void serve_loop() {
    char* line = nullptr;  // reused for every line, grown by getline
    size_t capacity = 0;
    char* tokens[max_line_tokens + 1];
    for (;;) {
        ssize_t length = getline(&line, &capacity, stdin);
        if (length < 0) end_process(0);
        int count = tokenize_line(line, static_cast<size_t>(length), tokens);
        if (count < 2) continue;
        set_serve_id(tokens[0]);
        // Set before the command runs, because run_command accepts shot and settle only when
        // serving is true.
        serving = true;
        try {
            run_command(count, tokens);
        } catch (const request_failure& failure) {
            reply_failure(failure.kind);
        }
        // A write that failed: the host closed its end and reads no more replies.
        if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) end_process(1);
    }
}
