#include "front/pointer_commands.h"

#include <cstring>
#include <optional>
#include <vector>

#include "front/report.h"
#include "front/words.h"
#include "input/keys.h"
#include "input/pointer.h"

using front::is_current_position;
using front::read_double;
using front::read_int;
using platform::MouseEventType;

platform::Point known_pointer_location() {
    std::optional<platform::Point> at = platform::pointer_location();
    // A desktop that lets no client ask knows only where this process put it.
    if (!at) fail("position du pointeur inconnue : ce bureau ne la donne pas, déplacez d'abord le pointeur (move)");
    return *at;
}

void cmd_move(int argc, char** argv) {
    if (argc < 4) fail("move : X Y");
    platform::Point at = input::clamp_to_display({read_double(argv[2]), read_double(argv[3])});
    fail_on(input::post_mouse(MouseEventType::moved, 0, 0, 0, at));
}

void cmd_click(int argc, char** argv) {
    if (argc < 7) fail("click : X Y BOUTON NOMBRE MODS");
    platform::Point at = (is_current_position(argv[2]) || is_current_position(argv[3]))
                             ? known_pointer_location()
                             : input::clamp_to_display({read_double(argv[2]), read_double(argv[3])});
    fail_on(input::click(at, front::read_button(argv[4]), read_int(argv[5]), input::flags_of(argv[6])));
}

void cmd_mouse(int argc, char** argv) {
    if (argc < 4) fail("mouse : down|up BOUTON");
    input::ButtonEvents button = input::events_of(front::read_button(argv[3]));
    MouseEventType type = std::strcmp(argv[2], "down") == 0 ? button.down : button.up;
    fail_on(input::post_mouse(type, button.number, 0, 1, known_pointer_location()));
}

void cmd_drag(int argc, char** argv) {
    if (argc < 5) fail("drag : MODS x,y x,y …");
    uint64_t mask = input::flags_of(argv[2]);
    // Every point is read before the first event, so a bad one posts nothing.
    std::vector<platform::Point> path;
    path.reserve(static_cast<size_t>(argc - 3));
    for (int i = 3; i < argc; ++i) {
        std::optional<platform::Point> point = front::read_drag_point(argv[i]);
        if (!point) fail("drag : point invalide");
        path.push_back(input::clamp_to_display(*point));
    }
    fail_on(input::drag(path, mask));
}

void cmd_scroll(int argc, char** argv) {
    if (argc < 7) fail("scroll : X Y DIRECTION QUANTITE MODS");
    // "-" for either coordinate: the wheel turns where the pointer is, unmoved.
    std::optional<platform::Point> over;
    if (!is_current_position(argv[2]) && !is_current_position(argv[3]))
        over = input::clamp_to_display({read_double(argv[2]), read_double(argv[3])});
    fail_on(input::scroll(over, front::read_notch(argv[4]), read_int(argv[5]), input::flags_of(argv[6])));
}
