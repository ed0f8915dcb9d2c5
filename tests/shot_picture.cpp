/*
 * Turns a screenshot reply into pixels and compares them with the colours a test expects.
 * shot_bytes strips the reply's head and passes the rest to decode_base64; the resulting file can
 * go to decode_jpeg, while decode_ppm fills the same Picture from another format. differences
 * reads each place through colour_at and asks a function such as quads_at what belongs there.
 * Places are fractions of the sides, so pictures of different sizes can be checked alike. A reply
 * or picture of the wrong kind gives nullopt, but malformed base64 throws.
 */
#include "tests/shot_picture.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>

std::vector<uint8_t> decode_base64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    if (text.size() % 4 != 0) throw std::runtime_error("base64 length not a multiple of 4");
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        int v = value(c);
        if (v < 0) throw std::runtime_error("not base64");
        bits = bits << 6 | static_cast<uint32_t>(v);
        // Four symbols carry 24 bits: TWFu is 19, 22, 5, 46, which pack to the bytes 77, 97, 110.
        // The casts keep the low 8 bits of each shift.
        if (++count == 4) {
            bytes.push_back(static_cast<uint8_t>(bits >> 16));
            bytes.push_back(static_cast<uint8_t>(bits >> 8));
            bytes.push_back(static_cast<uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // Padding leaves a short last group. Three symbols hold 18 bits, two bytes and 2 spare bits:
    // TWE= gives 77, 97. Two hold 12 bits, one byte and 4 spare bits: TQ== gives 77.
    if (count == 3) {
        bytes.push_back(static_cast<uint8_t>(bits >> 10));
        bytes.push_back(static_cast<uint8_t>(bits >> 2));
    } else if (count == 2) {
        bytes.push_back(static_cast<uint8_t>(bits >> 4));
    }
    return bytes;
}

std::optional<Picture> decode_jpeg(const std::vector<uint8_t>& jpeg) {
    size_t n = jpeg.size();
    if (n < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[n - 2] != 0xFF || jpeg[n - 1] != 0xD9) return std::nullopt;
    tjhandle decoder = tjInitDecompress();
    Picture picture;
    int subsampling = 0, colourspace = 0;
    bool ok = tjDecompressHeader3(decoder, jpeg.data(), n, &picture.width, &picture.height, &subsampling,
                                  &colourspace) == 0;
    if (ok) {
        picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
        // The pitch of 0 after the width means rows without gaps, width * 3 bytes each, which
        // Picture::at relies on.
        ok = tjDecompress2(decoder, jpeg.data(), n, picture.rgb.data(), picture.width, 0, picture.height, TJPF_RGB,
                           0) == 0;
    }
    tjDestroy(decoder);
    if (!ok) return std::nullopt;
    return picture;
}

std::optional<Picture> decode_ppm(const std::string& ppm) {
    // The header: P6, width, height and the largest value, each after blanks
    // (and comments); then one blank and the pixels.
    size_t at = 0;
    auto next_word = [&]() -> std::string {
        for (;;) {
            while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
            if (at < ppm.size() && ppm[at] == '#') {
                while (at < ppm.size() && ppm[at] != '\n') ++at;
                continue;
            }
            break;
        }
        size_t start = at;
        while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
        return ppm.substr(start, at - start);
    };
    if (next_word() != "P6") return std::nullopt;
    Picture picture;
    picture.width = std::atoi(next_word().c_str());
    picture.height = std::atoi(next_word().c_str());
    // atoi gives 0 for a word that is not a number, so such a size is refused here too.
    if (next_word() != "255" || picture.width <= 0 || picture.height <= 0) return std::nullopt;
    // Only one blank may be skipped, since a pixel byte can itself have the value of a blank, such
    // as 10 or 32.
    ++at;
    size_t bytes = static_cast<size_t>(picture.width) * picture.height * 3;
    if (ppm.size() < at + bytes) return std::nullopt;
    picture.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(at),
                       ppm.begin() + static_cast<std::ptrdiff_t>(at + bytes));
    return picture;
}

std::optional<std::vector<uint8_t>> shot_bytes(const std::string& reply, const std::string& id) {
    std::string head = id + " ok ";
    if (reply.rfind(head, 0) != 0) return std::nullopt;
    return decode_base64(reply.substr(head.size()));
}

std::optional<int> first_quantizer(const std::vector<uint8_t>& jpeg) {
    for (size_t i = 2; i + 4 < jpeg.size();) {
        if (jpeg[i] != 0xFF) return std::nullopt;
        uint8_t marker = jpeg[i + 1];
        size_t length = static_cast<size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if (marker == 0xDB && i + 5 < jpeg.size()) {
            bool sixteen_bit = (jpeg[i + 4] >> 4) != 0;
            return sixteen_bit ? (jpeg[i + 5] << 8 | jpeg[i + 6]) : jpeg[i + 5];
        }
        // The length counts its own two bytes but not the marker's two: a segment at 2 with length
        // 16 is followed by one at 20.
        i += 2 + length;
    }
    return std::nullopt;
}

void expect_colour(const Picture& picture, int x, int y, int red, int green, int blue, int tolerance) {
    const uint8_t* rgb = picture.at(x, y);
    EXPECT_NEAR(rgb[0], red, tolerance) << "red at " << x << "," << y << " of " << picture.width << "x" << picture.height;
    EXPECT_NEAR(rgb[1], green, tolerance) << "green at " << x << "," << y << " of " << picture.width << "x" << picture.height;
    EXPECT_NEAR(rgb[2], blue, tolerance) << "blue at " << x << "," << y << " of " << picture.width << "x" << picture.height;
}

Rgb colour_at(const Picture& picture, Place place) {
    // Fractions must stay below 1: with a width of 100, 0.5 is column 50, but 1.0 would be column
    // 100, one past the last.
    const uint8_t* p = picture.at(static_cast<int>(place.first * picture.width),
                                  static_cast<int>(place.second * picture.height));
    return {p[0], p[1], p[2]};
}

Rgb quads_at(Place place) {
    if (place.second < 0.5) return place.first < 0.5 ? Rgb{255, 0, 0} : Rgb{0, 255, 0};
    return place.first < 0.5 ? Rgb{0, 0, 255} : Rgb{255, 255, 255};
}

std::vector<Place> grid_places(int cells, int corner) {
    std::vector<Place> places;
    // With cells 4 and corner 1 only i = 0, j = 0 is left out, so 15 places come back, the first
    // at 0.125, 0.375.
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
            if (i >= corner || j >= corner) places.emplace_back((i + 0.5) / cells, (j + 0.5) / cells);
    return places;
}

std::string differences(const Picture& picture, const std::vector<Place>& places,
                        const std::function<Rgb(Place)>& expected, int tolerance) {
    std::string off;
    for (Place place : places) {
        Rgb seen = colour_at(picture, place), wanted = expected(place);
        // A channel that is off by exactly tolerance still passes.
        if (std::abs(seen.red - wanted.red) > tolerance || std::abs(seen.green - wanted.green) > tolerance ||
            std::abs(seen.blue - wanted.blue) > tolerance)
            off += "at " + std::to_string(place.first) + ", " + std::to_string(place.second) + ": " +
                   std::to_string(seen.red) + " " + std::to_string(seen.green) + " " + std::to_string(seen.blue) + "\n";
    }
    return off;
}
