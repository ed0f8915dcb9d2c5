// The functions of a backend's table that the backends over a Wayland
// connection and its main output answer alike (desktop_table_functions.h
// has those of every process desktop). Desktop holds the connection and
// the outputs' places.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/linux/shared/desktop_table_functions.h"
#include "platform/wayland/wayland_main_output.h"

namespace wayland {

// The main output as the desktop's clients see it now; none, with why, when there is none.
template <typename Desktop>
std::optional<MainOutput> main_output_of(Desktop& desktop, std::string& why) {
    return main_output(*desktop.connection, desktop.places, why);
}

// The size of the main output that main_of finds; 0 by 0 when there is none.
template <typename Desktop, platform::WithDesktop<Desktop> with_desktop,
          std::optional<MainOutput> (*main_of)(Desktop&, std::string&)>
void main_display_size(double* width, double* height) {
    *width = 0;
    *height = 0;
    std::string reached_why;
    with_desktop(
        [&](Desktop& desktop) {
            std::string why;
            std::optional<MainOutput> main = main_of(desktop, why);
            if (!main) return;
            *width = main->area.width;
            *height = main->area.height;
        },
        reached_why);
}

// The main output's global name; 0 when there is none.
template <typename Desktop, platform::WithDesktop<Desktop> with_desktop>
uint32_t main_output_id() {
    uint32_t id = 0;
    std::string reached_why;
    with_desktop(
        [&](Desktop& desktop) {
            std::string why;
            std::optional<MainOutput> main = main_output_of(desktop, why);
            if (main) id = main->global;
        },
        reached_why);
    return id;
}

}  // namespace wayland
