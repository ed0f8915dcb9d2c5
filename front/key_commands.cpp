#include "front/key_commands.h"

#include <optional>
#include <string>

#include "front/report.h"
#include "front/words.h"

void cmd_key(int argc, char** argv, input::PressMode mode) {
    if (argc < 3) fail("key : COMBINAISON");
    // Parsed whole before any event, so that a bad part posts nothing.
    std::string error;
    std::optional<input::Combination> combination = input::parse_combination(argv[2], error);
    if (!combination) fail(error.c_str());
    int32_t count = (mode == input::PressMode::press_and_release && argc > 3) ? front::read_int(argv[3]) : 1;
    fail_on(input::press_combination(*combination, mode, count));
}
