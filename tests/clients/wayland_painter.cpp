// A small Wayland client for the capture tests: a window of known contents,
// changed when told to; alone on the output it covers it, tiled, or with the
// argument "fullscreen" as a fullscreen window, which a compositor may show
// without composing. Commands, one per line on standard input;
// "ok WIDTH HEIGHT" on standard output once the compositor has shown each
// (its frame callback came), the first one for the opening picture:
//   quads          red, green, blue and white quarters (top left, top right,
//                  bottom left, bottom right): the opening picture
//   solid RRGGBB   the whole window in one colour
//   picture PATH   a raw file of the window's size, 4 bytes a pixel in memory
//                  order blue, green, red, ignored
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/clients/wayland_window.h"

namespace {

void fill(wayland::ShmBuffer& buffer, uint32_t rgb, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const wayland::BufferLayout& layout = buffer.layout();
    for (int32_t y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(buffer.pixels() + static_cast<size_t>(y) * layout.stride);
        for (int32_t x = x0; x < x1; ++x) row[x] = rgb;
    }
}

// XRGB8888 is a native 32-bit word 0xXXRRGGBB.
void paint(const std::string& picture, wayland::ShmBuffer& buffer) {
    std::istringstream words(picture);
    std::string command;
    words >> command;
    int32_t w = buffer.layout().width, h = buffer.layout().height, half_w = w / 2, half_h = h / 2;
    if (command == "solid") {
        std::string rgb;
        words >> rgb;
        fill(buffer, static_cast<uint32_t>(std::strtoul(rgb.c_str(), nullptr, 16)), 0, 0, w, h);
        return;
    }
    if (command == "picture") {
        std::string path;
        words >> path;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        size_t row = static_cast<size_t>(w) * 4;
        for (int32_t y = 0; file != nullptr && y < h; ++y)
            if (std::fread(buffer.pixels() + static_cast<size_t>(y) * buffer.layout().stride, 1, row, file) != row)
                break;
        if (file != nullptr) std::fclose(file);
        return;
    }
    fill(buffer, 0xFF0000, 0, 0, half_w, half_h);
    fill(buffer, 0x00FF00, half_w, 0, w, half_h);
    fill(buffer, 0x0000FF, 0, half_h, half_w, h);
    fill(buffer, 0xFFFFFF, half_w, half_h, w, h);
}

void say_shown(const test_client::Window& window) {
    std::cout << "ok " << window.width << " " << window.height << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    bool fullscreen = argc > 1 && std::strcmp(argv[1], "fullscreen") == 0;
    // Static, so that the window is still held when main returns and the leak
    // checker of a sanitized build looks: it lives as long as the process.
    static test_client::Window window;
    std::string picture = "quads";
    window.on_configure = [&] {
        test_client::show(window, [&](wayland::ShmBuffer& buffer) { paint(picture, buffer); });
    };
    test_client::open_window(window, "morvik-wayland-painter", fullscreen);
    say_shown(window);
    return test_client::run_with_input_lines(window, [&](const std::string& line) {
        picture = line;
        window.on_configure();
        test_client::wait_until_shown(window);
        say_shown(window);
    });
}
