/*
 * Finds the command by its word and runs it. The words tested first run without the accessibility
 * gate; the others pass the gate and are then looked up in a table of handlers that share one
 * signature. A handler runs inside run_input_command, which has the platform let go of held input
 * on success and on a request_failure alike. The general reply comes after that, so a command that
 * throws never reaches it.
 */
#include "front/run_command.h"

#include <cstring>

#include "front/accessibility_gate.h"
#include "front/capture_commands.h"
#include "front/desktop_info.h"
#include "front/key_commands.h"
#include "front/pointer_commands.h"
#include "front/report.h"
#include "front/type_command.h"
#include "platform/events.h"

namespace {

using input_handler = void (*)(int argc, char** argv);

struct InputCommand {
    const char* word;
    input_handler run;
};

// These three fix the press mode, so that cmd_key fits the table's two-argument handler type.
void cmd_key_press(int argc, char** argv) { cmd_key(argc, argv, input::PressMode::press_and_release); }
void cmd_key_down(int argc, char** argv) { cmd_key(argc, argv, input::PressMode::press_only); }
void cmd_key_up(int argc, char** argv) { cmd_key(argc, argv, input::PressMode::release_only); }

// The commands behind the accessibility gate, in the order they are matched.
constexpr InputCommand input_commands[] = {
    {"move", cmd_move}, {"click", cmd_click}, {"mouse", cmd_mouse},
    {"drag", cmd_drag}, {"scroll", cmd_scroll},
    {"type", cmd_type}, {"key", cmd_key_press}, {"keydown", cmd_key_down}, {"keyup", cmd_key_up},
};

bool is(const char* word, const char* expected) { return std::strcmp(word, expected) == 0; }

}  // namespace

void run_command(int argc, char** argv) {
    const char* word = argv[1];
    if (is(word, "info")) return write_info_line();
    if (is(word, "permissions")) return write_permissions();
    if (is(word, "cursor")) return write_pointer_line();
    // Only a long-lived process has a stream to look at; no accessibility needed.
    if (serving && is(word, "shot")) return cmd_shot(argc, argv);
    if (serving && is(word, "settle")) return cmd_settle(argc, argv);

    need_accessibility();
    for (const InputCommand& command : input_commands) {
        if (!is(word, command.word)) continue;
        run_input_command([&] { command.run(argc, argv); });
        reply();
        return;
    }
    // shot and settle end here too outside serve mode, since their tests above need serving to be
    // set.
    fail("Commande inconnue.");
}

void run_input_command(const std::function<void()>& command) {
    try {
        command();
    } catch (const request_failure&) {
        // Failed after posting some of its events: nothing it pressed stays down.
        platform::abandon_command_events();
        // Passed on so that the caller reports the failure; finish_command_events below is skipped
        // on this path.
        throw;
    }
    platform::finish_command_events();
}
