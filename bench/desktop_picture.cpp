/*
 * Paints a synthetic desktop pixel by pixel in memory, then writes it as raw bytes with no header,
 * so the reader must already know the width and height.
 */
#include "bench/desktop_picture.h"

#include <cstdint>
#include <fstream>
#include <vector>

void write_desktop_picture(const std::string& path, int width, int height, bool mirrored) {
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int column = 0; column < width; ++column) {
            // Only the destination is flipped: the pattern and the seed follow column, so both
            // versions get the same marks. At width 1280, column 0 lands on x 1279.
            int x = mirrored ? width - 1 - column : column;
            uint8_t* p = bytes.data() + (static_cast<size_t>(y) * width + x) * 4;
            bool in_window = column > width / 12 && column < width * 7 / 12 && y > height / 10 && y < height * 3 / 4;
            bool glyph_row = in_window && (y / 6) % 3 == 1;
            seed = seed * 1103515245u + 12345u;
            bool ink = glyph_row && ((seed >> 16) & 3) == 0;
            // Runs from 60 to 139, so shade + 60 peaks at 199 and fits a byte.
            uint8_t shade = static_cast<uint8_t>(60 + 80 * y / height);
            p[0] = ink ? 20 : in_window ? 240 : static_cast<uint8_t>(shade + 60);
            p[1] = ink ? 20 : in_window ? 240 : shade;
            p[2] = ink ? 20 : in_window ? 240 : static_cast<uint8_t>(shade / 2);
            p[3] = 255;
        }
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}
