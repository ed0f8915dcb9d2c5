/*
 * Picks the mode from the first argument: serve, mcp, the version line, or a single command after
 * which the process ends with status 0. Signals are watched before the arguments are looked at.
 */
#include <cstdio>
#include <cstring>

#include "front/mcp/mcp_start.h"
#include "front/process_exit.h"
#include "front/report.h"
#include "front/run_command.h"
#include "front/serve_loop.h"

int main(int argc, char** argv) {
    watch_signals();
    if (argc < 2) fail("Usage : morvik-input info|permissions|cursor|move|click|mouse|drag|scroll|type|key|keydown|keyup|serve");
    if (std::strcmp(argv[1], "serve") == 0) serve_start();
    if (std::strcmp(argv[1], "mcp") == 0) mcp_start(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("morvik-input %s\n", MORVIK_VERSION);
        end_process(0);
    }
    run_command(argc, argv);
    end_process(0);
}
