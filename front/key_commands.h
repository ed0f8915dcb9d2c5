// key, keydown and keyup: a combination such as cmd+shift+z, optionally repeated.
#pragma once

#include "input/keys.h"

void cmd_key(int argc, char** argv, input::PressMode mode);
