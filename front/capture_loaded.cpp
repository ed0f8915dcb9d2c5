// The installed program loads its capture side from the capture module, found
// from the program's own place: beside it (the build tree), else in the
// private library folder that the install put beside its folder.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_module.h"
#include "front/screen_capture.h"
#include "platform/backend.h"
#include "platform/module_places.h"

const morvik_capture_entries* reach_capture_side(std::string& missing) {
    // A missing module is reported under the last place, the installed one.
    std::vector<std::filesystem::path> places =
        platform::module_places(MORVIK_CAPTURE_MODULE_FILE, MORVIK_CAPTURE_MODULE_FROM_PROGRAM);
    for (const std::filesystem::path& place : places) {
        if (access(place.c_str(), F_OK) != 0) continue;
        // Kept open for the life of the process.
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = dlerror();
            missing = std::string("module de capture inutilisable : ") + (why != nullptr ? why : place.c_str());
            return nullptr;
        }
        auto entry = reinterpret_cast<morvik_capture_module_function>(dlsym(module, MORVIK_CAPTURE_MODULE_ENTRY));
        const morvik_capture_entries* entries =
            entry != nullptr ? entry(capture_module_version, &platform::backend()) : nullptr;
        if (entries == nullptr) {
            dlclose(module);
            missing = "module de capture d'une autre version : " + place.string();
            return nullptr;
        }
        return entries;
    }
    missing = "module de capture introuvable : " +
              (places.empty() ? std::string(MORVIK_CAPTURE_MODULE_FILE " (place du programme inconnue)")
                              : places.back().string());
    return nullptr;
}
