/*
 * Maps each Backend value to its name and to the function that starts its desktop.
 */
#include "tests/desktops/desktop.h"

namespace desktops {

std::string name_of(Backend backend) {
    switch (backend) {
        case Backend::x11: return "x11";
        case Backend::wayland: return "wayland";
        case Backend::kde: return "kde";
        case Backend::gnome: return "gnome";
    }
    // Reached only by a value that is no enumerator; without a default, compilers can warn of a
    // missing case.
    return "";
}

std::unique_ptr<Desktop> start_desktop(Backend backend) {
    switch (backend) {
        case Backend::x11: return start_x11_desktop();
        case Backend::wayland: return start_wayland_desktop();
        case Backend::kde: return start_kde_desktop();
        case Backend::gnome: return start_gnome_desktop();
    }
    return nullptr;
}

}  // namespace desktops
