// key, keydown and keyup: a combination such as cmd+shift+z, optionally repeated.
#pragma once

#include "input/key_presses.h"

void cmd_key(int argc, char** argv, press_mode mode);
