// The installed program loads its capture side from the capture module, found
// from the program's own place: beside it (the build tree), else in the
// private library folder that the install put beside its folder.
#include <optional>
#include <string>

#include "capture/capture_module.h"
#include "front/screen_capture.h"
#include "platform/backend/backend.h"
#include "platform/linux/module_places.h"
#include "platform/messages.h"

const morvik_capture_entries* front::reach_capture_side(std::string& missing) {
    constexpr const char* what = messages::capture_module_name.french;
    std::optional<platform::OpenedModule> module =
        platform::open_module(MORVIK_CAPTURE_MODULE_FILE, MORVIK_CAPTURE_MODULE_ENTRY, what, missing);
    if (!module) return nullptr;
    auto entry = reinterpret_cast<morvik_capture_module_function>(module->entry);
    const morvik_capture_entries* entries =
        entry != nullptr ? entry(capture_module_version, &platform::backend()) : nullptr;
    if (entries == nullptr) missing = platform::close_other_version(*module, what);
    return entries;
}
