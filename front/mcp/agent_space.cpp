/*
 * Works out the size of the agent's screenshots and converts coordinates between that picture and
 * the main display. Limits come from read_image_limits, which lets option words override
 * environment values; current_agent_space then reads the display and passes its size through
 * fit_within. The pair of sizes it returns is what agent_rectangle needs to place screen pixels in
 * the picture. Both directions of conversion share one rounding routine, spread, so they cannot
 * drift apart. Nothing is cached here between calls.
 */
#include "front/mcp/agent_space.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "capture/shot.h"
#include "platform/capture.h"
#include "platform/desktop.h"
#include "platform/messages.h"

namespace mcp {

namespace {

// Rounded down also below zero (a pointer on a monitor left of the main one).
int64_t floor_divide(int64_t numerator, int64_t denominator) {
    // Division in C++ truncates toward zero, so -3 / 2 gives -1; a remainder with operands of
    // opposite signs means the floor is one lower, here -2.
    int64_t quotient = numerator / denominator;
    return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? quotient - 1 : quotient;
}

// The other side at this one's length, to the nearest pixel.
int64_t keeping_aspect(int64_t side, int64_t full_side, int64_t full_other) {
    // Adding half the divisor before dividing rounds to nearest: 1366x768 brought to a width of
    // 1280 gives 1967446 / 2732, so a height of 720 where the exact value is 719.65.
    return (2 * side * full_other + full_side) / (2 * full_side);
}

// Pixel p of an axis of from pixels, on one of to pixels, the last pixels of
// both matched: p * (to - 1) / (from - 1), rounded half up in whole numbers.
int32_t spread(int32_t p, int32_t from, int32_t to) {
    // A one-pixel axis has no last pixel distinct from its first, and from - 1 would make the
    // divisor below zero or less.
    if (from < 2) return 0;
    int64_t numerator = int64_t{p} * (to - 1);
    int64_t denominator = from - 1;
    // Doubling both terms keeps the half exact. From 2560 to 1280 pixels, p = 1280 gives 3276799 /
    // 5118, so 640; p = -10 gives -23021 / 5118, which must floor to -5, not truncate to -4.
    return static_cast<int32_t>(floor_divide(2 * numerator + denominator, 2 * denominator));
}

constexpr const char* size_usage = messages::mcp_max_image_usage.french;
constexpr const char* pixels_usage = messages::mcp_max_pixels_usage.french;
constexpr int64_t fewest_pixels = 256;

// Digits only, none too many: no sign, no space, no suffix.
std::optional<int64_t> whole_number(const char* text, const char* end) {
    // Twelve digits at most keep the value under 10^12, so the multiplication below cannot
    // overflow.
    if (text == end || end - text > 12) return std::nullopt;
    int64_t value = 0;
    for (const char* c = text; c != end; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        value = value * 10 + (*c - '0');
    }
    return value;
}

bool read_size(const char* text, ImageLimits& limits) {
    // Splits at the first x, so in 1280x800x2 the height part is 800x2, which whole_number
    // refuses.
    const char* cross = std::strchr(text, 'x');
    if (cross == nullptr) return false;
    std::optional<int64_t> width = whole_number(text, cross);
    std::optional<int64_t> height = whole_number(cross + 1, cross + std::strlen(cross));
    auto fits = [](std::optional<int64_t> side) {
        return side && *side >= capture::shot_size_min && *side <= capture::shot_size_max;
    };
    if (!fits(width) || !fits(height)) return false;
    // Written only once both sides are in range: a refused text leaves limits untouched, and the
    // narrowing to 32 bits loses nothing.
    limits.max_width = static_cast<int32_t>(*width);
    limits.max_height = static_cast<int32_t>(*height);
    return true;
}

bool read_pixels(const char* text, ImageLimits& limits) {
    std::optional<int64_t> pixels = whole_number(text, text + std::strlen(text));
    if (!pixels || *pixels < fewest_pixels) return false;
    limits.max_pixels = *pixels;
    return true;
}

// The value of --name VALUE or --name=VALUE at arguments[i], moving i past
// it; null when arguments[i] is not that flag, "" when its value is missing.
const char* flag_value(const char* name, int count, char** arguments, int& i) {
    size_t length = std::strlen(name);
    if (std::strncmp(arguments[i], name, length) != 0) return nullptr;
    if (arguments[i][length] == '=') return arguments[i] + length + 1;
    // The name matched only as a prefix, as --max-image does in --max-images, so this is another
    // word.
    if (arguments[i][length] != '\0') return nullptr;
    // Stepping onto the value here lets the caller's own ++i land on the next flag.
    return ++i < count ? arguments[i] : "";
}

}  // namespace

PixelSize fit_within(PixelSize full, const ImageLimits& limits) {
    int64_t width = full.width;
    int64_t height = full.height;
    if (width <= 0 || height <= 0) return {0, 0};
    if (width > limits.max_width) {
        width = limits.max_width;
        // Each step derives the other side from the full size, not from an already rounded one, so
        // rounding errors do not add up.
        height = keeping_aspect(width, full.width, full.height);
    }
    if (height > limits.max_height) {
        height = limits.max_height;
        width = keeping_aspect(height, full.height, full.width);
    }
    // Both sides already fit here, so only the area is left to bring down. With 250000 pixels
    // allowed, a 1000x1000 screen held to 800x800 starts again at 501x501, which is 251001 and too
    // many, then settles on 500x500.
    if (width * height > limits.max_pixels) {
        // From just above the real root down, whatever the rounding of sqrt.
        width = static_cast<int64_t>(std::sqrt(static_cast<double>(limits.max_pixels) * full.width / full.height)) + 1;
        height = keeping_aspect(width, full.width, full.height);
        while (width > 1 && width * height > limits.max_pixels) {
            --width;
            height = keeping_aspect(width, full.width, full.height);
        }
    }
    // Rounding can bring a side of a very long, thin screen to 0: 10000x1 at a width of 1280 gets
    // height 0, raised to 1 here.
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

int32_t agent_to_screen(int32_t a, int32_t agent_extent, int32_t screen_extent) {
    return spread(a, agent_extent, screen_extent);
}

int32_t screen_to_agent(int32_t s, int32_t screen_extent, int32_t agent_extent) {
    return spread(s, screen_extent, agent_extent);
}

front::Expected<AgentSpace> current_agent_space(const ImageLimits& limits) {
    platform::Size display = platform::main_display_size();
    PixelSize screen{static_cast<int32_t>(display.width), static_cast<int32_t>(display.height)};
    // No screen, no coordinates: say why there is none, as a shot would.
    if (screen.width < 1 || screen.height < 1)
        return front::Failure{front::FailureKind::desktop, platform::screen_unreachable().value_or(messages::no_screen.french)};
    return AgentSpace{screen, fit_within(screen, limits)};
}

std::optional<ImageLimits> read_image_limits(int count, char** arguments, const char* max_image,
                                             const char* max_pixels, std::string& error) {
    ImageLimits limits;
    // A bad variable fails the whole read, even when a flag would have replaced its value.
    if (max_image != nullptr && !read_size(max_image, limits)) {
        error = messages::format(messages::mcp_max_image_variable, size_usage);
        return std::nullopt;
    }
    if (max_pixels != nullptr && !read_pixels(max_pixels, limits)) {
        error = messages::format(messages::mcp_max_pixels_variable, pixels_usage);
        return std::nullopt;
    }
    for (int i = 0; i < count; ++i) {
        // A flag that does not match leaves i alone, so the next test sees the same word. Repeated
        // flags are each checked, and the last one wins.
        if (const char* size = flag_value("--max-image", count, arguments, i)) {
            if (!read_size(size, limits)) {
                error = size_usage;
                return std::nullopt;
            }
        } else if (const char* pixels = flag_value("--max-pixels", count, arguments, i)) {
            if (!read_pixels(pixels, limits)) {
                error = pixels_usage;
                return std::nullopt;
            }
        } else {
            error = messages::format(messages::mcp_unknown_option, arguments[i]);
            return std::nullopt;
        }
    }
    return limits;
}

AgentRectangle agent_rectangle(int32_t x, int32_t y, int32_t width, int32_t height, const AgentSpace& space) {
    int32_t left = screen_to_agent(x, space.screen.width, space.image.width);
    int32_t top = screen_to_agent(y, space.screen.height, space.image.height);
    // Maps the last pixel inside the rectangle rather than scaling the width. On 2560 to 1280, x =
    // 100 and width = 50 give left 50 and right 74, so a width of 25. A width of zero or less
    // counts as one pixel.
    int32_t right = screen_to_agent(x + std::max(1, width) - 1, space.screen.width, space.image.width);
    int32_t bottom = screen_to_agent(y + std::max(1, height) - 1, space.screen.height, space.image.height);
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace mcp
