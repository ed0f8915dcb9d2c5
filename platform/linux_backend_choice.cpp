// The installed program's backend, chosen when the process first needs the
// desktop: MORVIK_INPUT_BACKEND=x11 or wayland forces one; otherwise Wayland
// when WAYLAND_DISPLAY is set, the Wayland module loads and its compositor
// has the protocols of input, else X11. The Wayland backend is a module, so
// that a process on X11 loads no Wayland library.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/module_places.h"
#include "platform/unusable_backend.h"
#include "platform/wayland/wayland_module.h"
#include "platform/x11/x11_backend.h"

namespace {

const morvik_desktop_backend* load_wayland_backend(std::string& why) {
    constexpr const char* what = "module Wayland";
    std::optional<platform::OpenedModule> module =
        platform::open_module(MORVIK_WAYLAND_MODULE_FILE, MORVIK_WAYLAND_MODULE_ENTRY, what, why);
    if (!module) return nullptr;
    auto entry = reinterpret_cast<morvik_wayland_backend_function>(module->entry);
    char reason[512] = "";
    const morvik_desktop_backend* table =
        entry != nullptr ? entry(desktop_backend_version, {reason, sizeof reason}) : nullptr;
    // The module says why it refused (no compositor, protocols missing); it
    // says nothing when it is of another version.
    if (table == nullptr && reason[0] != '\0') {
        platform::close_module(*module);
        why = reason;
    } else if (table == nullptr) {
        why = platform::close_other_version(*module, what);
    }
    return table;
}

const morvik_desktop_backend& choose() {
    const char* forced = std::getenv("MORVIK_INPUT_BACKEND");
    std::string why;
    if (forced != nullptr && *forced != '\0') {
        if (std::strcmp(forced, "x11") == 0) return x11::desktop_backend();
        if (std::strcmp(forced, "wayland") != 0)
            return platform::unusable_backend(std::string("MORVIK_INPUT_BACKEND : x11 ou wayland attendu, pas « ") +
                                              forced + " »");
        if (const morvik_desktop_backend* wayland = load_wayland_backend(why)) return *wayland;
        return platform::unusable_backend("bureau Wayland demandé (MORVIK_INPUT_BACKEND=wayland) et inutilisable : " +
                                          why);
    }
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (display != nullptr && *display != '\0')
        if (const morvik_desktop_backend* wayland = load_wayland_backend(why)) return *wayland;
    return x11::desktop_backend();
}

}  // namespace

const morvik_desktop_backend& platform::backend() {
    static const morvik_desktop_backend& chosen = choose();
    return chosen;
}
