/*
 * Runs the move, click and mouse commands: each checks its argument count, works out a point, then
 * posts through post_mouse. A click moves first, then sends paced press and release pairs, while
 * mouse sends a single press or release at the pointer's present place.
 */
#include "input/mouse_commands.h"

#include <cstring>

#include "front/report.h"
#include "input/arguments.h"
#include "input/buttons.h"
#include "input/modifiers.h"
#include "input/pointer.h"
#include "platform/clock.h"

using platform::MouseEventType;

void cmd_move(int argc, char** argv) {
    if (argc < 4) fail("move : X Y");
    platform::Point at = clamp_to_display(read_double(argv[2]), read_double(argv[3]));
    post_mouse(MouseEventType::moved, 0, 0, 0, at);
}

void cmd_click(int argc, char** argv) {
    if (argc < 7) fail("click : X Y BOUTON NOMBRE MODS");
    // One current-position argument is enough to click at the pointer; neither coordinate is then
    // read as a number.
    platform::Point at = (is_current_position(argv[2]) || is_current_position(argv[3]))
                             ? pointer_location()
                             : clamp_to_display(read_double(argv[2]), read_double(argv[3]));
    Button button = button_for_name(argv[4]);
    int32_t count = read_int(argv[5]);
    uint64_t mask = flags_of(argv[6]);

    post_mouse(MouseEventType::moved, 0, mask, 0, at);
    platform::sleep_milliseconds(50);
    int32_t clicks = count >= 2 ? count : 1;
    for (int32_t i = 1; i <= clicks; ++i) {
        // Both halves of a pair carry the same click state: a count of 2 sends states 1, 1, 2, 2.
        post_mouse(button.down, button.number, mask, i, at);
        platform::sleep_milliseconds(30);
        post_mouse(button.up, button.number, mask, i, at);
        if (i < count) platform::sleep_milliseconds(90);
    }
}

void cmd_mouse(int argc, char** argv) {
    if (argc < 4) fail("mouse : down|up BOUTON");
    Button button = button_for_name(argv[3]);
    MouseEventType type = std::strcmp(argv[2], "down") == 0 ? button.down : button.up;
    post_mouse(type, button.number, 0, 1, pointer_location());
}
