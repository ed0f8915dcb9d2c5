// Where the outputs lie in the compositor's layout (xdg-output), and which one
// is the main output: the one at the layout's origin, else the first announced.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/wayland_connection.h"

namespace wayland {

// In the layout's logical coordinates (one unit is one point of the desktop).
struct OutputArea {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const OutputArea&) const = default;
    bool contains(double px, double py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

struct OutputPlace {
    wl_output* output = nullptr;  // owned by the connection
    uint32_t global = 0;          // its name in the registry
    Owned<zxdg_output_v1> xdg;
    OutputArea area;
    std::string name;  // "HEADLESS-1", "DP-2", ...
    uint64_t* layout_changes = nullptr;  // the connection's, bumped when the area changes
};

// One xdg-output per output of the connection, each kept up to date as its
// events are dispatched. Destroy it before the connection.
struct OutputPlaces {
    std::vector<std::unique_ptr<OutputPlace>> places;
    uint64_t outputs_seen = 0;  // the connection's outputs_changed when they were last followed
};

struct MainOutput {
    wl_output* output = nullptr;
    OutputArea area;
    uint32_t global = 0;  // the output's name in the registry
};

// Follows the connection's outputs (a round trip when they changed, so each
// new place knows its area), then picks the main output; the connection was
// made with xdg_output among the protocols it needs. None when the
// compositor has no output with a size, with a French message in why (also
// when the connection broke).
std::optional<MainOutput> main_output(Connection& connection, OutputPlaces& places, std::string& why);

// The smallest area that holds every output: what absolute pointer moves span
// when the pointer is not bound to one output.
OutputArea layout_bounds(const OutputPlaces& places);

}  // namespace wayland
