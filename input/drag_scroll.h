// drag MODS x,y x,y ...; scroll X Y DIRECTION QUANTITE MODS.
#pragma once

void cmd_drag(int argc, char** argv);
void cmd_scroll(int argc, char** argv);
