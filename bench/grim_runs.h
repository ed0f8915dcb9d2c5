// grim, the screenshot tool that Wayland users have, timed as they run it:
// one process per screenshot, against a private sway.
#pragma once

#include <string>
#include <vector>

#include "tests/support/sway_server.h"

// The median milliseconds of count runs of `grim OPTIONS... FILE`; throws when one fails.
double grim_runs(const SwayServer& server, const std::vector<std::string>& options, const std::string& file, int count);
