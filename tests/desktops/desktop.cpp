/*
 * Gives a Backend its printed name and starts the desktop that belongs to it.
 */
#include "tests/desktops/desktop.h"

namespace desktops {

std::string name_of(Backend backend) { return backend == Backend::x11 ? "x11" : "wayland"; }

std::unique_ptr<Desktop> start_desktop(Backend backend) {
    return backend == Backend::x11 ? start_x11_desktop() : start_wayland_desktop();
}

}  // namespace desktops
