// The loadable GNOME backend: its one exported symbol.
#include <string>

#include "platform/gnome/gnome_backend.h"
#include "platform/gnome/gnome_module.h"
#include "platform/messages.h"

extern "C" __attribute__((visibility("default"))) const morvik_desktop_backend* morvik_gnome_backend(
    uint32_t version, morvik_message why) noexcept {
    // The program says which file is of another version.
    if (version != desktop_backend_version) return nullptr;
    try {
        std::string reason;
        const morvik_desktop_backend* table = gnome::open_desktop_backend(reason);
        if (table == nullptr) platform::write_message(why, reason.c_str());
        return table;
    } catch (const std::exception&) {
        platform::write_message(why, messages::gnome_module_out_of_memory.french);
        return nullptr;
    }
}
