// The installed program's backend, chosen when the process first needs the
// desktop: MORVIK_INPUT_BACKEND=x11, wayland, kde or gnome forces one;
// otherwise Wayland when WAYLAND_DISPLAY is set, the Wayland module loads and
// its compositor has the wlroots protocols of input, else KDE when the KDE
// module loads and that compositor offers kwin's fake input, else GNOME when
// its module opens a remote desktop session on the session bus, else X11.
// The Wayland, KDE and GNOME backends are modules, so that a process on X11
// loads none of their libraries. When X11 is chosen and its
// server does not answer either, one line on standard error says which
// variable is missing or names what did not answer, once per process: the
// commands' own answers (a zero size, the permission refused) do not.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/backend/backend.h"
#include "platform/kde/kde_module.h"
#include "platform/linux/module_places.h"
#include "platform/linux/unusable_backend.h"
#include "platform/messages.h"
#include "platform/gnome/gnome_module.h"
#include "platform/wayland/wayland_module.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_desktop.h"

namespace {

// A backend module of this shape: its entry, the file and how messages name it.
struct BackendModule {
    const char* file;
    const char* entry;
    const char* what;
};
constexpr BackendModule wayland_module{MORVIK_WAYLAND_MODULE_FILE, MORVIK_WAYLAND_MODULE_ENTRY,
                                       messages::wayland_module_name.french};
constexpr BackendModule kde_module{MORVIK_KDE_MODULE_FILE, MORVIK_KDE_MODULE_ENTRY, messages::kde_module_name.french};
constexpr BackendModule gnome_module{MORVIK_GNOME_MODULE_FILE, MORVIK_GNOME_MODULE_ENTRY,
                                     messages::gnome_module_name.french};
// Every module's entry has this shape.
static_assert(std::is_same_v<morvik_wayland_backend_function, morvik_kde_backend_function>);
static_assert(std::is_same_v<morvik_wayland_backend_function, morvik_gnome_backend_function>);

const morvik_desktop_backend* load_backend(const BackendModule& which, std::string& why) {
    const char* what = which.what;
    std::optional<platform::OpenedModule> module = platform::open_module(which.file, which.entry, what, why);
    if (!module) return nullptr;
    auto entry = reinterpret_cast<morvik_wayland_backend_function>(module->entry);
    char reason[512] = "";
    const morvik_desktop_backend* table =
        entry != nullptr ? entry(desktop_backend_version, {reason, sizeof reason}) : nullptr;
    // The module says why it refused (no compositor, protocols missing, no
    // remote desktop); it says nothing when it is of another version.
    if (table == nullptr && reason[0] != '\0') {
        platform::close_module(*module);
        why = reason;
    } else if (table == nullptr) {
        why = platform::close_other_version(*module, what);
    }
    return table;
}

// The variable's value; null when it is unset or empty, as both desktops read it.
const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The Wayland module's sentence as a clause of the hint: no capital, no full stop.
std::string as_clause(std::string sentence) {
    if (!sentence.empty() && sentence.back() == '.') sentence.pop_back();
    // A capitalised word, not a name in capitals (XDG_RUNTIME_DIR).
    if (sentence.size() > 1 && sentence[0] >= 'A' && sentence[0] <= 'Z' && sentence[1] >= 'a' && sentence[1] <= 'z')
        sentence[0] = static_cast<char>(sentence[0] - 'A' + 'a');
    return sentence;
}

// What the hint says of X11: the variable unset, or the server it names silent.
std::string x11_missing() {
    const char* display = variable("DISPLAY");
    return display != nullptr ? messages::format(messages::display_unreachable, display) : messages::display_unset.french;
}

// The X11 backend, after a look at its server: the connection opened for it
// is the one that the command then uses, so the look costs nothing more.
const morvik_desktop_backend& x11_told_if_unreachable(const std::string& hint) {
    if (!x11::with_desktop([](x11::Desktop&) {})) std::fprintf(stderr, "%s\n", messages::format(messages::program_prefix, hint).c_str());
    return x11::desktop_backend();
}

const morvik_desktop_backend& choose() {
    const char* forced = std::getenv("MORVIK_INPUT_BACKEND");
    std::string why;
    if (forced != nullptr && *forced != '\0') {
        if (std::strcmp(forced, "x11") == 0)
            return x11_told_if_unreachable(messages::format(messages::x11_forced_unreachable, x11_missing()));
        if (std::strcmp(forced, "kde") == 0) {
            if (const morvik_desktop_backend* kde = load_backend(kde_module, why)) return *kde;
            return platform::unusable_backend(messages::format(messages::kde_forced_unusable, why));
        }
        if (std::strcmp(forced, "gnome") == 0) {
            if (const morvik_desktop_backend* gnome = load_backend(gnome_module, why)) return *gnome;
            return platform::unusable_backend(messages::format(messages::gnome_forced_unusable, why));
        }
        if (std::strcmp(forced, "wayland") != 0)
            return platform::unusable_backend(messages::format(messages::backend_variable_invalid, forced));
        if (const morvik_desktop_backend* wayland = load_backend(wayland_module, why)) return *wayland;
        return platform::unusable_backend(messages::format(messages::wayland_forced_unusable, why));
    }
    const char* wayland_display = variable("WAYLAND_DISPLAY");
    if (wayland_display == nullptr)
        return x11_told_if_unreachable(variable("DISPLAY") == nullptr
                                           ? std::string(messages::no_desktop_both_unset.french)
                                           : messages::format(messages::no_desktop_wayland_unset, x11_missing()));
    if (const morvik_desktop_backend* wayland = load_backend(wayland_module, why)) return *wayland;
    // kwin has no wlroots protocols of input: its own fake input instead. The
    // hint, when none serves, gives both reasons where they differ.
    std::string kde_why;
    if (const morvik_desktop_backend* kde = load_backend(kde_module, kde_why)) return *kde;
    // A compositor with neither may be GNOME's, whose remote desktop is on the
    // session bus. Its reason replaces the others only where there was a GNOME
    // desktop to speak of.
    std::string gnome_why;
    if (const morvik_desktop_backend* gnome = load_backend(gnome_module, gnome_why)) return *gnome;
    if (gnome_why != messages::gnome_remote_desktop_missing.french && gnome_why.find("D-Bus") == std::string::npos &&
        gnome_why.find(MORVIK_GNOME_MODULE_FILE) == std::string::npos)
        why = gnome_why;
    else if (kde_why != why)
        why = as_clause(why) + " ; " + as_clause(kde_why);
    return x11_told_if_unreachable(
        messages::format(messages::no_desktop_wayland_unusable, x11_missing(), wayland_display, as_clause(why)));
}

// Read by the thread that ends the process, which may come while the choice is made.
std::atomic<const morvik_desktop_backend*> the_chosen{nullptr};

}  // namespace

const morvik_desktop_backend& platform::backend() {
    static const morvik_desktop_backend& chosen = []() -> const morvik_desktop_backend& {
        const morvik_desktop_backend& table = choose();
        the_chosen.store(&table, std::memory_order_release);
        return table;
    }();
    return chosen;
}

const morvik_desktop_backend* platform::chosen_backend() { return the_chosen.load(std::memory_order_acquire); }
