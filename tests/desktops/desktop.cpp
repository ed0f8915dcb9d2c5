#include "tests/desktops/desktop.h"

namespace desktops {

std::string name_of(Backend backend) { return backend == Backend::x11 ? "x11" : "wayland"; }

void Desktop::switch_layout(const std::string& layout) {
    throw std::logic_error("this desktop cannot switch its layout to " + layout + " yet");
}

std::unique_ptr<Desktop> start_desktop(Backend backend) {
    return backend == Backend::x11 ? start_x11_desktop() : start_wayland_desktop();
}

}  // namespace desktops
