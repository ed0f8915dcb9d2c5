#include "front/pointer_commands.h"

#include <cstring>
#include <optional>
#include <vector>

#include "front/report.h"
#include "input/arguments.h"
#include "input/buttons.h"
#include "input/modifiers.h"
#include "input/pointer.h"
#include "input/pointer_gestures.h"

using platform::MouseEventType;

platform::Point known_pointer_location() {
    std::optional<platform::Point> at = platform::pointer_location();
    // A desktop that lets no client ask knows only where this process put it.
    if (!at) fail("position du pointeur inconnue : ce bureau ne la donne pas, déplacez d'abord le pointeur (move)");
    return *at;
}

void cmd_move(int argc, char** argv) {
    if (argc < 4) fail("move : X Y");
    platform::Point at = clamp_to_display(read_double(argv[2]), read_double(argv[3]));
    fail_on(post_mouse(MouseEventType::moved, 0, 0, 0, at));
}

void cmd_click(int argc, char** argv) {
    if (argc < 7) fail("click : X Y BOUTON NOMBRE MODS");
    platform::Point at = (is_current_position(argv[2]) || is_current_position(argv[3]))
                             ? known_pointer_location()
                             : clamp_to_display(read_double(argv[2]), read_double(argv[3]));
    fail_on(click(at, button_for_name(argv[4]), read_int(argv[5]), flags_of(argv[6])));
}

void cmd_mouse(int argc, char** argv) {
    if (argc < 4) fail("mouse : down|up BOUTON");
    Button button = button_for_name(argv[3]);
    MouseEventType type = std::strcmp(argv[2], "down") == 0 ? button.down : button.up;
    fail_on(post_mouse(type, button.number, 0, 1, known_pointer_location()));
}

void cmd_drag(int argc, char** argv) {
    if (argc < 5) fail("drag : MODS x,y x,y …");
    uint64_t mask = flags_of(argv[2]);
    // Every point is read before the first event, so a bad one posts nothing.
    std::vector<platform::Point> path;
    path.reserve(static_cast<size_t>(argc - 3));
    for (int i = 3; i < argc; ++i) {
        std::optional<platform::Point> point = read_drag_point(argv[i]);
        if (!point) fail("drag : point invalide");
        path.push_back(clamp_to_display(point->x, point->y));
    }
    fail_on(drag(path, mask));
}

void cmd_scroll(int argc, char** argv) {
    if (argc < 7) fail("scroll : X Y DIRECTION QUANTITE MODS");
    // "-" for either coordinate: the wheel turns where the pointer is, unmoved.
    std::optional<platform::Point> over;
    if (!is_current_position(argv[2]) && !is_current_position(argv[3]))
        over = clamp_to_display(read_double(argv[2]), read_double(argv[3]));
    fail_on(scroll(over, deltas_for_direction(argv[4]), read_int(argv[5]), flags_of(argv[6])));
}
