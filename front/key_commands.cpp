#include "front/key_commands.h"

#include <optional>
#include <string>

#include "front/report.h"
#include "input/arguments.h"
#include "input/key_combination.h"

void cmd_key(int argc, char** argv, press_mode mode) {
    if (argc < 3) fail("key : COMBINAISON");
    // Parsed whole before any event, so that a bad part posts nothing.
    std::string error;
    std::optional<Combination> combination = parse_combination(argv[2], error);
    if (!combination) fail(error.c_str());
    int32_t count = (mode == press_mode::press_and_release && argc > 3) ? read_int(argv[3]) : 1;
    fail_on(press_combination(*combination, mode, count));
}
