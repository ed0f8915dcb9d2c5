// The loadable KDE backend: its one exported symbol.
#include <string>

#include "platform/kde/kde_backend.h"
#include "platform/kde/kde_module.h"
#include "platform/messages.h"

// The version is compared before anything is opened or written to why. A standard exception from
// opening becomes a message and null, since none may cross this plain C boundary and noexcept
// would end the process.
extern "C" __attribute__((visibility("default"))) const morvik_desktop_backend* morvik_kde_backend(
    uint32_t version, morvik_message why) noexcept {
    if (version != desktop_backend_version) return nullptr;
    try {
        std::string reason;
        const morvik_desktop_backend* table = kde::open_desktop_backend(reason);
        if (table == nullptr) platform::write_message(why, reason.c_str());
        return table;
    } catch (const std::exception&) {
        platform::write_message(why, messages::kde_module_out_of_memory.french);
        return nullptr;
    }
}
