// move X Y; click X Y BOUTON NOMBRE MODS; mouse down|up BOUTON.
#pragma once

void cmd_move(int argc, char** argv);
void cmd_click(int argc, char** argv);
void cmd_mouse(int argc, char** argv);
