#include <cstring>

#include "front/process_exit.h"
#include "front/report.h"
#include "front/run_command.h"
#include "front/serve_loop.h"

int main(int argc, char** argv) {
    watch_signals();
    if (argc < 2) fail("Usage : morvik-input info|permissions|cursor|move|click|mouse|drag|scroll|type|key|keydown|keyup|serve");
    if (std::strcmp(argv[1], "serve") == 0) serve_start();
    run_command(argc, argv);
    end_process(0);
}
