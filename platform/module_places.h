// Where a module of the program (a shared object that it loads when it needs
// it) may be: beside the program (the build tree), else in the private library
// folder that the install puts beside the program's folder.
#pragma once

#include <filesystem>
#include <vector>

namespace platform {

// In the order to try; the last is the installed place. from_program is that
// folder relative to the program's. Empty when the program's place is unknown.
std::vector<std::filesystem::path> module_places(const char* file, const char* from_program);

}  // namespace platform
