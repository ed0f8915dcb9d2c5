#include "platform/x11/x11_coordinates.h"

#include <cmath>
#include <limits>

namespace x11 {

namespace {

int16_t to_root_axis(double global, int32_t origin) {
    if (std::isnan(global)) global = 0;
    // Clamped while still a double: an infinity or a huge value never reaches
    // the integer conversion.
    double root = std::round(global) + origin;
    constexpr double lowest = std::numeric_limits<int16_t>::min();
    constexpr double highest = std::numeric_limits<int16_t>::max();
    if (root < lowest) root = lowest;
    if (root > highest) root = highest;
    return static_cast<int16_t>(root);
}

}  // namespace

RootPoint to_root(platform::Point global, const MonitorArea& main) {
    return {to_root_axis(global.x, main.x), to_root_axis(global.y, main.y)};
}

}  // namespace x11
