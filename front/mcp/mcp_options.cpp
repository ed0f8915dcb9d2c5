/*
 * Turns the two image-limit settings into one ImageLimits: the environment values are applied to a
 * freshly built struct, then the flags are walked in order, so a later source overwrites an
 * earlier one. Both sources go through the same two parsers, which write to the limits only once
 * the whole text has been accepted. The first bad value stops the reading, so a wrong environment
 * value is an error even when a flag would have replaced it.
 */
#include "front/mcp/mcp_options.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "capture/shot.h"

namespace {

constexpr const char* size_usage = "mcp : --max-image LARGEURxHAUTEUR (de 16 à 8192)";
constexpr const char* pixels_usage = "mcp : --max-pixels NOMBRE (256 ou plus)";
constexpr int64_t fewest_pixels = 256;

// Digits only, none too many: no sign, no space, no suffix.
std::optional<int64_t> whole_number(const char* text, const char* end) {
    // Twelve digits at most keep value below 10^12, so the multiplication below cannot overflow an
    // int64_t. An empty text has to be refused here, since the loop would let it through as 0.
    if (text == end || end - text > 12) return std::nullopt;
    int64_t value = 0;
    for (const char* c = text; c != end; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        value = value * 10 + (*c - '0');
    }
    return value;
}

bool read_size(const char* text, ImageLimits& limits) {
    const char* cross = std::strchr(text, 'x');
    if (cross == nullptr) return false;
    std::optional<int64_t> width = whole_number(text, cross);
    // The height runs from just after the first x to the end of the text: "800x600x2" leaves
    // "600x2", which the digit check refuses, and "800x" leaves nothing, refused as well.
    std::optional<int64_t> height = whole_number(cross + 1, cross + std::strlen(cross));
    auto fits = [](std::optional<int64_t> side) { return side && *side >= shot_size_min && *side <= shot_size_max; };
    if (!fits(width) || !fits(height)) return false;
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
    // A matching prefix is not enough; the character after it decides. For --max-image,
    // "--max-image=800x600" gives "800x600", "--max-image" alone takes the next argument, and
    // "--max-images" is not this flag.
    if (std::strncmp(arguments[i], name, length) != 0) return nullptr;
    if (arguments[i][length] == '=') return arguments[i] + length + 1;
    if (arguments[i][length] != '\0') return nullptr;
    return ++i < count ? arguments[i] : "";
}

}  // namespace

std::optional<ImageLimits> read_image_limits(int count, char** arguments, const char* max_image,
                                             const char* max_pixels, std::string& error) {
    ImageLimits limits;
    if (max_image != nullptr && !read_size(max_image, limits)) {
        error = std::string("MORVIK_MCP_MAX_IMAGE : ") + size_usage;
        return std::nullopt;
    }
    if (max_pixels != nullptr && !read_pixels(max_pixels, limits)) {
        error = std::string("MORVIK_MCP_MAX_PIXELS : ") + pixels_usage;
        return std::nullopt;
    }
    // flag_value moves i onto a separate value, so the loop's own step lands on the next flag. A
    // flag given twice keeps its last value.
    for (int i = 0; i < count; ++i) {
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
            error = std::string("mcp : option inconnue : ") + arguments[i];
            return std::nullopt;
        }
    }
    return limits;
}
