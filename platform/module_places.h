// Where a module of the program (a shared object that it loads when it needs
// it) may be: beside the program (the build tree), else in the private library
// folder that the install puts beside the program's folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// In the order to try; the last is the installed place. from_program is that
// folder relative to the program's. Empty when the program's place is unknown.
std::vector<std::filesystem::path> module_places(const char* file, const char* from_program);

// A module opened (kept open for the life of the process) with its exported
// entry, or why not.
struct OpenedModule {
    void* handle = nullptr;  // null: missing, or unusable
    void* entry = nullptr;   // null too where the module exports no such symbol
    // Where it was found; where it was looked for last when missing (the
    // installed place), or the file's name where the program's place is unknown.
    std::string place;
    std::string unusable;  // the loader's reason when it could not be opened
};

// Opens the first module of that file name that exists at one of its places.
OpenedModule open_module(const char* file, const char* from_program, const char* entry);

}  // namespace platform
