// Reading a shot's reply the way a host does: base64 text, then a JPEG file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Standard base64, as a test reads it.
std::vector<uint8_t> decode_base64(const std::string& text);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel, rows of width pixels

    // Red, green and blue at (x, y).
    const uint8_t* at(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// A complete JPEG file: starts with FF D8, ends with FF D9, and decodes.
std::optional<Picture> decode_jpeg(const std::vector<uint8_t>& jpeg);

// A binary PPM file (P6, 8 bits a channel), as screenshot tools write them.
std::optional<Picture> decode_ppm(const std::string& ppm);

// The base64 payload of "<id> ok <payload>", or nothing for another reply.
std::optional<std::vector<uint8_t>> shot_bytes(const std::string& reply, const std::string& id);

// The first value of the first quantization table (DQT) of a JPEG file.
std::optional<int> first_quantizer(const std::vector<uint8_t>& jpeg);

// Expects the colour at (x, y) within tolerance levels in each channel; JPEG
// keeps flat colours within a few levels.
void expect_colour(const Picture& picture, int x, int y, int red, int green, int blue, int tolerance);

// Comparing pictures of any size at the same places, given as fractions of
// their sides.
struct Rgb {
    int red, green, blue;
};
using Place = std::pair<double, double>;

Rgb colour_at(const Picture& picture, Place place);

// The painters' opening picture (quads): red, green, blue and white quarters
// from the top left.
Rgb quads_at(Place place);

// The middles of the cells of a grid of cells x cells, less the
// corner x corner cells at the top left (where the pointer waits during
// shots): for pictures in quarters, with an even count, off the lines between
// them, where scaling and JPEG mix the colours.
std::vector<Place> grid_places(int cells, int corner);

// The places where picture does not show what expected gives there, within
// tolerance levels in each channel, one line each with the colour seen; empty
// when there are none.
std::string differences(const Picture& picture, const std::vector<Place>& places,
                        const std::function<Rgb(Place)>& expected, int tolerance);
