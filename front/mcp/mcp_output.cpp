/*
 * Gives messages a duplicate of the original output and writes each as one locked, flushed line.
 * The reservation changes the shared stream without the lock, so it must come before any thread
 * sends.
 */
#include "front/mcp/mcp_output.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "front/process_exit.h"

namespace {

std::mutex output_lock;
std::FILE* messages = stdout;

}  // namespace

int reserve_output_for_messages() {
    int kept = dup(STDOUT_FILENO);
    if (kept < 0) return STDOUT_FILENO;
    std::FILE* stream = fdopen(kept, "w");
    if (stream == nullptr) {
        close(kept);
        return STDOUT_FILENO;
    }
    // Flushed before the switch, or text already buffered would come out on standard error.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    messages = stream;
    return kept;
}

void send_message(const json& message) {
    std::string line = one_line(message);
    line.push_back('\n');
    std::lock_guard<std::mutex> hold(output_lock);
    bool written = std::fwrite(line.data(), 1, line.size(), messages) == line.size() && std::fflush(messages) == 0;
    if (!written) front::end_process(1);
}
