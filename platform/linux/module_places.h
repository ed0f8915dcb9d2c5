// The modules of the program (shared objects that it loads when it needs
// them): found beside the program (the build tree), else in the private
// library folder that the install puts beside the program's folder, and
// opened with the one entry each exports.
#pragma once

#include <optional>
#include <string>

namespace platform {

// A module opened, kept open for the life of the process, with its entry
// (null where it exports no such symbol) and where it was found.
struct OpenedModule {
    void* handle = nullptr;
    void* entry = nullptr;
    std::string place;
};

// The first module of that file name at one of its places; none, with why
// naming it as what ("module de capture", ...), when it is missing ("WHAT
// introuvable : PLACE", the installed place) or cannot be opened ("WHAT
// inutilisable : REASON").
std::optional<OpenedModule> open_module(const char* file, const char* entry, const char* what, std::string& why);

// Closes a module that turned out to be of no use.
void close_module(const OpenedModule& module);

// For a module whose entry refused the program's version, or that has none:
// closes it and says so ("WHAT d'une autre version : PLACE").
std::string close_other_version(const OpenedModule& module, const char* what);

}  // namespace platform
