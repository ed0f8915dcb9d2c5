// The installed program loads its capture side from the capture module, found
// from the program's own place: beside it (the build tree), else in the
// private library folder that the install put beside its folder.
#include <dlfcn.h>

#include <string>

#include "capture/capture_module.h"
#include "front/screen_capture.h"
#include "platform/backend.h"
#include "platform/module_places.h"

const morvik_capture_entries* reach_capture_side(std::string& missing) {
    platform::OpenedModule module =
        platform::open_module(MORVIK_CAPTURE_MODULE_FILE, MORVIK_MODULES_FROM_PROGRAM, MORVIK_CAPTURE_MODULE_ENTRY);
    if (!module.unusable.empty()) {
        missing = "module de capture inutilisable : " + module.unusable;
        return nullptr;
    }
    if (module.handle == nullptr) {
        missing = "module de capture introuvable : " + module.place;
        return nullptr;
    }
    auto entry = reinterpret_cast<morvik_capture_module_function>(module.entry);
    const morvik_capture_entries* entries =
        entry != nullptr ? entry(capture_module_version, &platform::backend()) : nullptr;
    if (entries == nullptr) {
        dlclose(module.handle);
        missing = "module de capture d'une autre version : " + module.place;
    }
    return entries;
}
