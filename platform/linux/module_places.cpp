#include "platform/linux/module_places.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/messages.h"

namespace platform {

namespace {

// In the order to try; the last is the installed place. Empty when the
// program's place is unknown.
std::vector<std::filesystem::path> module_places(const char* file) {
    std::error_code failed;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) return {};
    std::filesystem::path folder = program.parent_path();
    return {folder / file, (folder / MORVIK_MODULES_FROM_PROGRAM / file).lexically_normal()};
}

}  // namespace

std::optional<OpenedModule> open_module(const char* file, const char* entry, const char* what, std::string& why) {
    std::vector<std::filesystem::path> places = module_places(file);
    for (const std::filesystem::path& place : places) {
        if (access(place.c_str(), F_OK) != 0) continue;
        OpenedModule module{dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL), nullptr, place.string()};
        if (module.handle == nullptr) {
            const char* reason = dlerror();
            why = messages::format(messages::module_unusable, what, reason != nullptr ? reason : module.place);
            return std::nullopt;
        }
        module.entry = dlsym(module.handle, entry);
        return module;
    }
    why = messages::format(messages::module_not_found, what,
                           places.empty() ? messages::format(messages::program_place_unknown, file)
                                          : places.back().string());
    return std::nullopt;
}

void close_module(const OpenedModule& module) { dlclose(module.handle); }

std::string close_other_version(const OpenedModule& module, const char* what) {
    close_module(module);
    return messages::format(messages::module_other_version, what, module.place);
}

}  // namespace platform
