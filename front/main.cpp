// The program's entry: a mode word starts that mode, any other word is one
// command of the table, run once (one-shot mode), its output on standard
// output, its failure on standard error, its outcome in the exit status.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "front/command_table.h"
#include "front/commands.h"
#include "front/mcp/server.h"
#include "front/process_exit.h"
#include "front/serve.h"
#include "platform/messages.h"

namespace {

struct ModeWord {
    const char* word;
    const char* synopsis;
    const char* summary;
    // Given the words after the mode word. Never returns.
    void (*start)(int count, char** arguments);
};

[[noreturn]] void start_serve(int, char**) { front::serve_start(); }

[[noreturn]] void print_version(int, char**) {
    std::printf("morvik-input %s\n", MORVIK_VERSION);
    front::end_one_shot(0);
}

[[noreturn]] void print_help(int, char**);

constexpr ModeWord modes[] = {
    {"serve", "", messages::help_serve.french, start_serve},
    {"mcp", "[--max-image LARGEURxHAUTEUR] [--max-pixels NOMBRE]",
     messages::help_mcp.french, mcp::start},
    {"--version", "", messages::help_version.french, print_version},
    {"--help", "", messages::help_help.french, print_help},
    {"help", "", messages::help_help.french, print_help},
};

// Never gated and never asks the desktop anything: it answers with any
// display or none.
void print_help(int, char**) {
    std::string text = std::string(messages::help_usage.french) + "\n" + front::commands_help() + messages::help_modes.french + "\n";
    for (const ModeWord& mode : modes) {
        std::string words = mode.word;
        if (mode.synopsis[0] != '\0') words += std::string(" ") + mode.synopsis;
        text += front::help_line(words, mode.summary);
    }
    std::fputs(text.c_str(), stdout);
    front::end_one_shot(0);
}

}  // namespace

int main(int argc, char** argv) {
    front::watch_signals();
    if (argc < 2) {
        std::fprintf(stderr, "%s\n", front::short_usage().c_str());
        front::end_one_shot(1);
    }
    for (const ModeWord& mode : modes)
        if (std::strcmp(argv[1], mode.word) == 0) mode.start(argc - 2, argv + 2);

    // One command a process: the gate asks each time.
    front::PermissionGate gate(0);
    front::Outcome outcome =
        front::run_words(front::Arguments(argv + 1, static_cast<size_t>(argc - 1)), front::Mode::one_shot, gate);
    if (!outcome) {
        std::fprintf(stderr, "%s\n", outcome.failure().message.c_str());
        front::end_one_shot(outcome.failure().kind == front::FailureKind::permission ? 3 : 1);
    }
    if (!std::holds_alternative<front::Done>(*outcome)) {
        std::string formatted;
        std::string_view payload = front::payload_of(*outcome, formatted);
        std::fwrite(payload.data(), 1, payload.size(), stdout);
        std::putchar('\n');
    }
    front::end_one_shot(0);
}
