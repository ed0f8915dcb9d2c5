// The loadable Wayland backend: its one exported symbol.
#include <string>

#include "platform/messages.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_module.h"

extern "C" __attribute__((visibility("default"))) const morvik_desktop_backend* morvik_wayland_backend(
    uint32_t version, morvik_message why) noexcept {
    // The program says which file is of another version.
    if (version != desktop_backend_version) return nullptr;
    try {
        std::string reason;
        const morvik_desktop_backend* table = wayland::open_desktop_backend(reason);
        if (table == nullptr) platform::write_message(why, reason.c_str());
        return table;
    } catch (const std::exception&) {
        platform::write_message(why, messages::wayland_module_out_of_memory.french);
        return nullptr;
    }
}
