// key, keydown and keyup: a combination such as cmd+shift+z, optionally repeated.
#pragma once

enum class press_mode { press_and_release = 0, press_only = 1, release_only = 2 };

void cmd_key(int argc, char** argv, press_mode mode);
