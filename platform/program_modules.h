// The program's modules: shared objects of its own that it loads only where a
// mode or a command needs them, found from the program's own place, so also
// in a package unpacked or installed elsewhere. For the front end and the
// backends alike; platform/posix has it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Where the module of that file name may be, in the order tried: beside the
// program (the build tree), then in the private library folder of an install,
// from_program being that folder relative to the program's. Empty when the
// program's own place cannot be read.
std::vector<std::filesystem::path> program_module_places(const char* file, const char* from_program);

// A module opened (kept open for the life of the process) with its exported
// entry, or why not.
struct ProgramModule {
    void* handle = nullptr;  // null: missing, or unusable
    void* entry = nullptr;   // null too where the module exports no such symbol
    // Where it was found; where it was looked for last when missing (the
    // installed place), or the file's name where the program's place is unknown.
    std::string place;
    std::string unusable;  // the loader's reason when it could not be opened
};

// Opens the first module of that file name that exists at one of its places.
ProgramModule open_program_module(const char* file, const char* from_program, const char* entry);

}  // namespace platform
