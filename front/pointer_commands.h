// The pointer commands: move X Y; click X Y BOUTON NOMBRE MODS; mouse down|up
// BOUTON; drag MODS x,y x,y …; scroll X Y DIRECTION QUANTITE MODS.
#pragma once

#include "platform/desktop.h"

void cmd_move(int argc, char** argv);
void cmd_click(int argc, char** argv);
void cmd_mouse(int argc, char** argv);
void cmd_drag(int argc, char** argv);
void cmd_scroll(int argc, char** argv);

// Where the pointer is now, on any display, not clamped. Fails, before any
// event, where the desktop cannot tell and this process has not placed it.
platform::Point known_pointer_location();
