#include "platform/module_places.h"

#include <dlfcn.h>
#include <unistd.h>

#include <system_error>

namespace platform {

std::vector<std::filesystem::path> module_places(const char* file, const char* from_program) {
    std::error_code failed;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) return {};
    std::filesystem::path folder = program.parent_path();
    return {folder / file, (folder / from_program / file).lexically_normal()};
}

OpenedModule open_module(const char* file, const char* from_program, const char* entry) {
    OpenedModule module;
    std::vector<std::filesystem::path> places = module_places(file, from_program);
    module.place = places.empty() ? std::string(file) + " (place du programme inconnue)" : places.back().string();
    for (const std::filesystem::path& place : places) {
        if (access(place.c_str(), F_OK) != 0) continue;
        module.place = place.string();
        module.handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module.handle == nullptr) {
            const char* why = dlerror();
            module.unusable = why != nullptr ? why : module.place;
            return module;
        }
        module.entry = dlsym(module.handle, entry);
        return module;
    }
    return module;
}

}  // namespace platform
